#pragma once
// The window of a small stand-in system program (control panels, the browser): the work area
// filled with the program's title and a line of text, closed by its OK button or WM_CLOSE.
#include <string>

namespace stand_in {

// Shows the window titled `title`, with `heading` and `detail` written on it, and serves it
// until it closes. The program's exit code.
int run_window(const std::u16string& title, const std::u16string& heading,
               const std::u16string& detail);

} // namespace stand_in
