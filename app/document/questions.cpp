/*
 * Turns the answer of a modal message box into a bool.
 */
#include "app/document/questions.h"

#include "platform/dialog.h"

bool ask_yes_no(HWND owner, const std::u16string& caption, const std::u16string& text) {
    return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}
