// The screen cursor the whole program shows: the default one, or the busy cursor while a
// command works.
#pragma once

namespace quillmark {

enum CursorShape : int { defaultCursor = 0, busyCursor = -11 };

class Screen {
public:
  // Shows the cursor over every window of the program until it is set again.
  static void setCursor(CursorShape cursor);
  static CursorShape cursor();
};

} // namespace quillmark
