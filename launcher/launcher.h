#pragma once
// TalkmeshCommands: the door through which the Today item, the Contacts menu and the hardware
// buttons reach the main program. A running main program gets the command line handed over;
// otherwise the launcher starts it with the line, showing a splash until its main window exists.
#include "platform/window.h"

#include <string>

namespace launcher {

// The main program's name; its start-up mutex and window class derive from it.
inline constexpr const char16_t* kMainProgram = u"Talkmesh";
inline constexpr const char16_t* kSplashClass = u"TalkmeshCommands";
// The splash ends by itself after this long, and looks for the main window this often.
inline constexpr UINT kSplashLifetimeMs = 20000;
inline constexpr UINT kMainWindowPollMs = 1000;

// True for the lines that start the main program in view of the user.
bool wants_splash(const std::u16string& command_line);

bool register_splash_class(HINSTANCE instance);
bool create_splash_window(HINSTANCE instance, int show_command);
void start_main_program(const std::u16string& command_line);
LRESULT splash_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The whole program; returns its exit code.
int run_launcher(HINSTANCE instance, const std::u16string& command_line, int show_command);

} // namespace launcher
