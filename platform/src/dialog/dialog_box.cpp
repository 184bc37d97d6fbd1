// Modal dialogs from templates in memory, their items, and the shell's dialog setup.
#include "../window/engine.h"
#include "../window/modal_loop.h"
#include "../window/window_server.h"
#include "dialog_log.h"
#include "dialog_look.h"
#include "dialog_template.h"
#include "modal_run.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "system_classes.h"
#include "test_answers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::dialog {
namespace {

// Lives on the stack of DialogBoxIndirectParamW. The window keeps a pointer to it in its first
// extra slot from WM_CREATE until WM_NCDESTROY, so it has to outlive the window.
struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

// The class is checked first because the same slot in a window of another class holds something
// else. The result is also null once WM_NCDESTROY has cleared the slot.
DialogState* state_of(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::u16string(name) != kDialogClass)
        return nullptr;
    return reinterpret_cast<DialogState*>(GetWindowLongW(window, 0));
}

// Gives the -1 that the caller of the dialog box gets. The last error is left alone here, so
// callers set it before.
INT_PTR refuse(std::string_view reason) {
    log_refusal("DialogBoxIndirectParamW", reason);
    return -1;
}

// Digits go in front one at a time, so 128 becomes "#128"; the empty test makes 0 give "#0"
// instead of a bare "#". The text serves the refusal message, while the window itself is made from
// the atom.
std::u16string class_text(WORD atom) {
    return u"#" + [&] {
        std::u16string digits;
        for (WORD v = atom; digits.empty() || v; v /= 10)
            digits.insert(digits.begin(), char16_t(u'0' + v % 10));
        return digits;
    }();
}

bool tab_stop(HWND window) {
    const DWORD style = DWORD(GetWindowLongW(window, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's items in the order they were made, which is the template's and the tab order; the
// newest child is on top of its siblings.
std::vector<HWND> items_in_tab_order(HWND dialog) {
    std::vector<HWND> items;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        items.push_back(child);
    std::reverse(items.begin(), items.end());
    return items;
}

HWND first_tab_stop(HWND dialog) {
    for (HWND child : items_in_tab_order(dialog))
        if (tab_stop(child))
            return child;
    return nullptr;
}

// The next tab stop after the focus, round to the first.
HWND next_tab_stop(HWND dialog, HWND focus) {
    // The test of "after" comes before its update, so the focused item is not returned as its own
    // successor. With stops A, B and C, focus on B gives C and focus on C gives A. A null focus,
    // or one outside the tab stops, also gives A; null means there are no tab stops.
    bool after = false;
    HWND first = nullptr;
    for (HWND child : items_in_tab_order(dialog)) {
        if (!tab_stop(child))
            continue;
        if (!first)
            first = child;
        if (after)
            return child;
        after = child == focus || IsChild(child, focus);
    }
    return first;
}

bool is_button(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return std::u16string(name) == u"BUTTON";
}

// The keys a dialog takes before its items: true for a key it took.
bool dialog_key(HWND dialog, const MSG& message) {
    // Keys for windows outside this dialog are left to the normal dispatch.
    if (message.message != WM_KEYDOWN || (message.hwnd != dialog && !IsChild(dialog, message.hwnd)))
        return false;
    const HWND focus = GetFocus();
    switch (message.wParam) {
    case VK_RETURN: {
        // Enter presses the button that has the focus. From any other item it acts as IDOK, even
        // when no item has that id; the command then carries a null handle.
        const bool on_button = focus && IsChild(dialog, focus) && is_button(focus);
        const int id = on_button ? int(GetWindowLongW(focus, GWL_ID)) : IDOK;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(on_button ? focus : GetDlgItem(dialog, IDOK)));
        return true;
    }
    // Escape only sends the cancel command. The dialog stays open until its procedure calls
    // EndDialog.
    case VK_ESCAPE:
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return true;
    case VK_TAB:
        if (HWND next = next_tab_stop(dialog, focus))
            SetFocus(next);
        return true;
    default:
        return false;
    }
}

int units(int dialog_units) {
    return scaled(dialog_units);
}

} // namespace

// Stores the state pointer on WM_CREATE, then offers each later message to the program's procedure
// first. A nonzero answer is returned as the result, and zero lets the defaults below run.
// Messages that arrive before WM_CREATE find a null state and go straight to the defaults.
LRESULT dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongW(window, 0));
    // The procedure sees this last message, whatever it answers. Clearing the slot afterwards
    // keeps a late EndDialog from reaching a state that is about to leave the stack.
    if (message == WM_NCDESTROY) {
        if (state && state->proc)
            state->proc(window, message, wparam, lparam);
        SetWindowLongW(window, 0, 0);
        return 0;
    }
    if (state && state->proc) {
        if (const INT_PTR handled = state->proc(window, message, wparam, lparam))
            return handled;
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        RECT client;
        begin_page_paint(window, ps, client);
        EndPaint(window, &ps);
        // The page fill may have covered the items, so they paint again after it.
        repaint_children(window);
        return 0;
    }
    // Reports the background as erased, because WM_PAINT fills the whole page itself.
    case WM_ERASEBKGND:
        return 1;
    // Closing is turned into the cancel command. The default handling would destroy the window
    // without asking the procedure and without a result from EndDialog.
    case WM_CLOSE:
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace platform::dialog

using namespace platform::dialog;

// Checks the template, makes the dialog hidden with its items, sends WM_INITDIALOG, then shows it
// and runs the modal loop. Returns the value given to EndDialog, 0 when the loop stopped without
// one, or -1 when the dialog was refused.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner,
                                DLGPROC procedure, LPARAM init) {
    // A null owner is allowed; only a handle that is no longer a window is refused.
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return refuse("the owner is not a window");
    }
    std::string error;
    // A template in memory comes without its size: it is read up to the limit of its format.
    const std::optional<DialogTemplate> parsed = parse_dialog_template(
        reinterpret_cast<const BYTE*>(dialog_template), DIALOG_MAX_TEMPLATE, error);
    if (!parsed) {
        SetLastError(ERROR_INVALID_DATA);
        return refuse(error);
    }
    const DialogTemplate& t = *parsed;
    if (t.menu.is_number || !t.menu.text.empty() || t.class_name.is_number ||
        !t.class_name.text.empty()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return refuse("dialog menus and dialog classes are not supported");
    }

    DialogState state;
    state.proc = procedure;
    const HWND owner_top = top_level_of(owner);
    // WS_VISIBLE is taken out so nothing shows before the items exist and WM_INITDIALOG has run.
    // The dialog is made a popup even if the template asks for a child.
    const DWORD style = (t.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog =
        CreateWindowExW(t.ex_style, kDialogClass, t.title.c_str(), style, units(t.x), units(t.y),
                        units(t.cx), units(t.cy), owner_top, nullptr, instance, &state);
    if (!dialog)
        return refuse("the dialog window could not be made");
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const DialogItem& item = t.items[i];
        std::u16string class_name = item.class_name.text;
        LPCWSTR cls = class_name.c_str();
        // A numbered class is passed as an atom; its text form is kept for the log.
        if (item.class_name.is_number) {
            class_name = class_text(item.class_name.number);
            cls = MAKEINTATOM(item.class_name.number);
        }
        // A text given by number leaves the item with an empty caption.
        const std::u16string text = item.text.is_number ? std::u16string() : item.text.text;
        // Each item is forced to be a child of the dialog, whatever its template style says. For a
        // child window the menu parameter carries the item's id, which GetDlgItem later compares.
        HWND control = CreateWindowExW(
            item.ex_style, cls, text.c_str(), (item.style & ~WS_POPUP) | WS_CHILD, units(item.x),
            units(item.y), units(item.cx), units(item.cy), dialog,
            reinterpret_cast<HMENU>(LONG_PTR(item.id)), instance,
            item.creation_data.empty() ? nullptr : const_cast<BYTE*>(item.creation_data.data()));
        if (!control) {
            // Saved first, because destroying the dialog can overwrite the last error.
            const DWORD reason = GetLastError();
            // With the procedure removed, the program gets no destruction messages for a dialog
            // that never reached WM_INITDIALOG.
            state.proc = nullptr;
            DestroyWindow(dialog);
            SetLastError(reason);
            std::string name;
            for (char16_t c : class_name)
                name += c < 0x80 ? char(c) : '?';
            return refuse("item " + std::to_string(i) + " of class \"" + name +
                          "\" could not be made");
        }
    }

    platform::window::OuterLoopMessages keep(dialog);
    INT_PTR result = 0;
    {
        OwnerDisabled disabled(owner_top);
        const HWND first = first_tab_stop(dialog);
        // A nonzero answer asks for the default focus on the first tab stop; zero means the
        // procedure has chosen the focus itself.
        const bool default_focus =
            SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init) != 0;
        // Read before the dialog is shown, since showing it can move the focus.
        const HWND chosen = GetFocus();
        // The procedure may already have called EndDialog or destroyed the window. Then the dialog
        // is not shown, no loop runs and the result goes straight back.
        if (!state.ended && IsWindow(dialog)) {
            // Keys go to the focus of the window in front when they arrive: the first field takes
            // the focus before the dialog comes forward, so a key typed at once reaches it.
            if (default_focus && first && !(t.ex_style & WS_EX_NOACTIVATE) &&
                IsWindowEnabled(first))
                platform::window::set_focus_window(first);
            ShowWindow(dialog, (t.ex_style & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
            // The focus is set again once the dialog is visible. A focus outside the dialog is not
            // restored, as keys would then miss its items.
            if (default_focus && first)
                SetFocus(first);
            else if (!default_focus && chosen && IsChild(dialog, chosen))
                SetFocus(chosen);
            UpdateWindow(dialog);
            // Posted and not sent, so the press is handled inside the loop like a click made by
            // the user.
            if (std::optional<int> press = take_dialog_press())
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(*press), BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, *press)));
            run_modal(
                dialog, [&state] { return state.ended; },
                [dialog](const MSG& message) { return dialog_key(dialog, message); }, keep);
        }
        result = state.ended ? state.result : 0;
        // Comes before DestroyWindow: a window that is still disabled cannot take the activation
        // the dialog gives up.
        disabled.release();
        // EndDialog only marks the end, so the window goes here, unless the program has destroyed
        // it already.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    return result;
}

// The first call decides the result: after EndDialog with 1, a second call with 2 still returns
// TRUE but the box returns 1. The window stays alive until the modal loop has noticed the flag.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogState* state = state_of(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!state->ended) {
        state->ended = true;
        state->result = result;
        // Wakes the loop when EndDialog came from outside its messages.
        PostMessageW(dialog, WM_NULL, 0, 0);
    }
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children only, from the top of the sibling order. If two items share an id,
    // the one higher in that order is found.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongW(child, GWL_ID) == LONG_PTR(id))
            return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    // Cleared first, so a missing item leaves an empty string and not old contents.
    if (buffer && size > 0)
        buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    const int copied = GetWindowTextW(item, buffer, size);
    return copied > 0 ? UINT(copied) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

BOOL SHInitDialog(PSHINITDLGINFO info) {
    if (!info || !(info->dwMask & SHIDIM_FLAGS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND dialog = info->hDlg;
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const DWORD flags = info->dwFlags;
    if (flags & SHIDIF_SIPDOWN)
        SHSipPreference(dialog, SIP_DOWN);
    if (flags & SHIDIF_DONEBUTTON)
        SHDoneButton(dialog, SHDB_SHOW);
    // The sizing flags exclude one another in the order tested, and the work area is the starting
    // point for all of them.
    RECT place = platform::window::server().work_area();
    bool size = false;
    if (flags & SHIDIF_FULLSCREENNOMENUBAR) {
        // Only the bottom edge moves: a work area from 26 to 294 on a screen 320 high becomes 26
        // to 320.
        place.bottom = platform::window::server().screen().bottom;
        size = true;
    } else if (flags & SHIDIF_SIZEDLGFULLSCREEN) {
        size = true;
    } else if (flags & SHIDIF_SIZEDLG) {
        // Above the input panel when it is up.
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        if (SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0) && (sip.fdwFlags & SIPF_ON))
            place = sip.rcVisibleDesktop;
        size = true;
    }
    // Without a sizing flag the dialog keeps its template size. Stacking and activation stay as
    // they are, so this can run during WM_INITDIALOG, before the dialog is shown.
    if (size)
        SetWindowPos(dialog, nullptr, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}
