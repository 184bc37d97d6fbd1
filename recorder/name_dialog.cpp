/*
 * Runs the modal dialog that asks for a macro's name. run_name_dialog builds the template in
 * memory and passes a NameRun on its stack to name_procedure, which keeps the pointer in the
 * window's user data. OK goes through take_name, and only an accepted name is stored and closes
 * the dialog; Cancel clears it. The dialog's result then becomes the NameAnswer, and the name
 * handed back is empty unless one was accepted.
 */
#include "recorder/name_dialog.h"

#include "recorder/dialog_template.h"
#include "recorder/macro_names.h"
#include "recorder/stepcaster_texts.h"

#include "platform/file.h"
#include "platform/menubar.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace stepcaster {
namespace {

constexpr int kNameField = 1000;
constexpr int kCancel = 1001;
constexpr int kLabel = 1002;
// Messages from WM_APP up are left to applications, so this one cannot clash with a system
// message.
constexpr UINT kBringForward = WM_APP + 1;

struct NameRun {
    std::u16string folder;
    std::u16string name;
};

bool take_name(HWND dialog, NameRun& run) {
    WCHAR text[260] = {};
    GetDlgItemTextW(dialog, kNameField, text, 260);
    const std::u16string name = text;
    bool taken = true;
    if (!usable_macro_name(run.folder, name)) {
        MessageBoxW(dialog, kUnusableName, kTitle, MB_OK | MB_SETFOREGROUND);
        // The question comes up only when the file exists, and any answer but Yes keeps the user
        // in the dialog.
        taken = false;
    } else if (GetFileAttributesW(macro_path(run.folder, name).c_str()) !=
                   INVALID_FILE_ATTRIBUTES &&
               MessageBoxW(dialog, kOverwrite, kTitle, MB_YESNO | MB_SETFOREGROUND) != IDYES) {
        taken = false;
    }
    if (!taken) {
        // Back to the name, all of it selected, for another try.
        SetFocus(GetDlgItem(dialog, kNameField));
        return false;
    }
    run.name = name;
    return true;
}

// GetWindowRect answers in screen coordinates, while MoveWindow places a child relative to its
// parent's client area, so both corners are converted.
RECT client_rect_of(HWND dialog, HWND item) {
    RECT r{};
    GetWindowRect(item, &r);
    POINT top_left{r.left, r.top}, bottom_right{r.right, r.bottom};
    ScreenToClient(dialog, &top_left);
    ScreenToClient(dialog, &bottom_right);
    return RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

// On a screen narrower than the items (a Smartphone's 176 pixels) they end at the right margin:
// the label wraps onto a second line and the field and the button move down by one.
void fit_to_screen(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    HWND label = GetDlgItem(dialog, kLabel);
    HWND field = GetDlgItem(dialog, kNameField);
    HWND cancel = GetDlgItem(dialog, kCancel);
    if (!label || !field || !cancel)
        return;
    const RECT l = client_rect_of(dialog, label);
    const RECT f = client_rect_of(dialog, field);
    const RECT c = client_rect_of(dialog, cancel);
    // The right margin mirrors the left one. With a client 176 wide, items spanning 20 to 220 and
    // a label 20 high, right is 156: label and field become 136 wide, the label 40 high, and a
    // button 60 wide moves to 96.
    const int right = client.right - l.left;
    if (f.right <= right)
        return;
    const int line = l.bottom - l.top;
    MoveWindow(label, l.left, l.top, right - l.left, 2 * line, TRUE);
    MoveWindow(field, f.left, f.top + line, right - f.left, f.bottom - f.top, TRUE);
    MoveWindow(cancel, right - (c.right - c.left), c.top + line, c.right - c.left, c.bottom - c.top,
               TRUE);
}

INT_PTR name_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_INITDIALOG has stored it, so a message that arrives earlier must not use it.
    auto* run = reinterpret_cast<NameRun*>(GetWindowLongW(dialog, GWL_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongW(dialog, GWL_USERDATA, lparam);
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog,
                           SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN};
        SHInitDialog(&info);
        SHMENUBARINFO bar{};
        bar.cbSize = sizeof bar;
        bar.hwndParent = dialog;
        bar.dwFlags = SHCMBF_EMPTYBAR;
        SHCreateMenuBar(&bar);
        fit_to_screen(dialog);
        // Once the dialog shows: it comes to the front with its name field in focus.
        PostMessageW(dialog, kBringForward, 0, 0);
        return TRUE;
    }
    case kBringForward:
        SetForegroundWindow(dialog);
        SetFocus(GetDlgItem(dialog, kNameField));
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == kNameField && HIWORD(wparam) == EN_SETFOCUS) {
            // Selecting everything lets the first key typed replace the proposed name; the input
            // panel then follows the field's focus.
            SendMessageW(GetDlgItem(dialog, kNameField), EM_SETSEL, 0, -1);
            SHSipPreference(dialog, SIP_UP);
        } else if (id == kNameField && HIWORD(wparam) == EN_KILLFOCUS) {
            SHSipPreference(dialog, SIP_FORCEDOWN);
        } else if (id == IDOK && run) {
            // The template has no OK button of its own; IDOK is sent by the done button that
            // SHInitDialog adds.
            if (take_name(dialog, *run))
                EndDialog(dialog, 1);
        } else if (id == kCancel || id == IDCANCEL) {
            if (run)
                run->name.clear();
            EndDialog(dialog, 0);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

NameAnswer run_name_dialog(const std::u16string& folder, std::u16string& name) {
    DialogTemplate dialog(WS_VISIBLE | WS_POPUP, 0, RECT{0, 0, 240, 160}, kTitle);
    dialog.add(u"STATIC", u"Enter new macros name here:", kLabel, RECT{20, 20, 220, 40},
               WS_CHILD | WS_VISIBLE);
    dialog.add(u"EDIT", u"New macros", kNameField, RECT{20, 40, 220, 60},
               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    dialog.add(u"BUTTON", u"Cancel", kCancel, RECT{160, 70, 220, 90},
               WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    NameRun run{folder, std::u16string()};
    // get() points into the template's own vector, so it is called after the last add(), and the
    // template stays alive through the call.
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, dialog.get(), nullptr, &name_procedure,
                                                   reinterpret_cast<LPARAM>(&run));
    name = run.name;
    if (result == 1)
        return NameAnswer::done;
    // A result of -1 means the dialog could not be made.
    return result == 0 ? NameAnswer::cancelled : NameAnswer::failed;
}

} // namespace stepcaster
