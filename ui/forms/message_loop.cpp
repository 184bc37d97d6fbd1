#include "ui/forms/message_loop.h"

#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "ui/forms/disabled_forms.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"
#include "ui/forms/framework_messages.h"
#include "ui/menus/menu_manager.h"
#include "ui/skin/platform_kind.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ui {

using liba::operator<<;

extern Form* current_active_form;

namespace {

// The windows whose loops run on this thread, innermost last.
thread_local std::vector<HWND> loop_windows;

// The key that types a character that came without one (typed text, the input panel): control
// characters, digits, space and letters share their key's code; any other character has no key,
// for its code is another key's (a "p" is F1's, a "&" Up's).
WPARAM key_of_character(WPARAM character) {
    if (character < 0x20 || character == u' ' || (character >= u'0' && character <= u'9') ||
        (character >= u'A' && character <= u'Z'))
        return character;
    if (character >= u'a' && character <= u'z')
        return character - u'a' + u'A';
    return 0;
}

} // namespace

bool filter_message(const MSG& message) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (message.message == WM_END_MODAL)
        return false;
    if (is_smartphone())
        return true;
    WPARAM key = 0;
    LPARAM character = 0;
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        key = message.wParam;
        MSG typed;
        if (PeekMessageW(&typed, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE))
            character = typed.wParam < 32 ? 0 : LPARAM(typed.wParam);
    } else if (message.message == WM_CHAR) {
        key = key_of_character(message.wParam);
        character = message.wParam < 32 ? 0 : LPARAM(message.wParam);
    } else {
        return true;
    }
    SendMessageW(message.hwnd, WM_KEY_RESEND, key, character);
    return true;
}

void message_loop(HWND window) {
    loop_windows.push_back(window);
    std::vector<HWND> held;
    bool quit = false;
    int exit_code = 0;
    MSG message;
    while (true) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            exit_code = int(message.wParam);
            break;
        }
        if (got < 0)
            break;
        if (message.message == WM_END_MODAL && window && message.hwnd != window) {
            // Meant for an outer loop: it ends once this one has. For a window without a
            // running loop it ends nothing.
            if (std::find(loop_windows.begin(), loop_windows.end(), message.hwnd) !=
                loop_windows.end())
                held.push_back(message.hwnd);
            continue;
        }
        if (!filter_message(message))
            break;
    }
    loop_windows.pop_back();
    for (HWND w : held)
        if (IsWindow(w))
            PostMessageW(w, WM_END_MODAL, 0, 0);
    if (quit && !loop_windows.empty())
        PostQuitMessage(exit_code);
}

int running_loops() {
    return int(loop_windows.size());
}

void Form::modal_loop(Form* form) {
    std::optional<DisabledForms> disabled;
    if (form->parent_form())
        disabled.emplace(form);
    if (form->menu_main())
        form->menu_manager().rebuild(*form);
    message_loop(form->window());
}

void Form::do_modal(Form* form) {
    Form* previous = current_active_form;
    current_active_form = form;
    form->modal_ = true;
    os::log_stream() << os::uptime_seconds() << u" Form::do_modal: 1\n";
    os::log_stream() << os::uptime_seconds() << u" Form::do_modal: 2\n";
    form->set_active(true);
    os::log_stream() << os::uptime_seconds() << u" Form::do_modal: 3\n";
    modal_loop(form);
    form->set_active(false);
    form->modal_ = false;
    current_active_form = previous;
    if (previous)
        previous->menu_changed();
}

} // namespace ui
