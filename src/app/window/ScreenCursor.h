// The screen cursor the whole program shows: the default one, or the busy cursor while a
// command works.
#pragma once

namespace quillmark {

// The screen cursor's numbers: 0 the default arrow, -11 the hourglass (busy). They are the
// values a saved or compared cursor carries, so they keep these numbers.
inline constexpr int kDefaultCursorNumber = 0;
inline constexpr int kBusyCursorNumber = -11;

enum CursorShape : int { defaultCursor = kDefaultCursorNumber, busyCursor = kBusyCursorNumber };

class Screen {
public:
  // Shows the cursor over every window of the program until it is set again.
  static void setCursor(CursorShape cursor);
  static CursorShape cursor();
};

} // namespace quillmark
