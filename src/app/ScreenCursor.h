// The screen cursor the whole program shows: the default one, or the busy cursor while a
// command works.
#pragma once

namespace quillmark {

enum TCursor : int { crDefault = 0, crHourGlass = -11 };

class Screen {
public:
  // Shows the cursor over every window of the program until it is set again.
  static void setCursor(TCursor cursor);
  static TCursor cursor();
};

} // namespace quillmark
