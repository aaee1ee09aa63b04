// The user's short date and long time formats from the Windows locale settings.
#pragma once

#include "platform/LocalePictureFormatter.h"
#include "platform/RegionalFormats.h"

#include <string>

namespace quillmark {

// Reads the user's short date picture, long time picture and the names they use once, when it
// is made; later changes of the settings need a new object.
class Win32RegionalFormats : public RegionalFormats {
public:
  Win32RegionalFormats();

  std::u16string shortDate(const CivilDateTime &value) const override;
  std::u16string longTime(const CivilDateTime &value) const override;

  const std::u16string &shortDatePicture() const { return shortDatePicture_; }
  const std::u16string &longTimePicture() const { return longTimePicture_; }
  // Expands any picture with the names of the user's settings.
  const LocalePictureFormatter &formatter() const { return formatter_; }

private:
  std::u16string shortDatePicture_;
  std::u16string longTimePicture_;
  LocalePictureFormatter formatter_;
};

} // namespace quillmark
