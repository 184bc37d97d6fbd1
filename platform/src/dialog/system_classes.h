#pragma once
// The window classes every process has without registering them: "STATIC", "BUTTON" and "EDIT"
// (with the atoms dialog templates name them by), and the classes of dialogs and message boxes.
#include "../window/engine.h"

#include <string>

namespace platform::dialog {

inline constexpr ATOM kButtonAtom = 0x0080;
inline constexpr ATOM kEditAtom = 0x0081;
inline constexpr ATOM kStaticAtom = 0x0082;
inline constexpr char16_t kDialogClass[] = u"Dialog";
inline constexpr char16_t kMessageBoxClass[] = u"MessageBox";
inline constexpr char16_t kFileDialogClass[] = u"FileDialog";
inline constexpr char16_t kFileListClass[] = u"FileList";

LRESULT static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT message_box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT file_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT file_list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Puts the classes into a new engine's table, with the lock held or before anyone can use it.
void add_system_classes(window::Engine& engine);

// Keeps the creation parameter (a state its creator owns) in the window's first slot from
// WM_CREATE until WM_NCDESTROY; true for those two messages, which need nothing more.
bool keep_create_param(HWND window, UINT message, LPARAM lparam);

// The window's whole text.
std::u16string text_of_window(HWND window);

// After a window with children painted itself, its children paint over it again.
void repaint_children(HWND window);

} // namespace platform::dialog
