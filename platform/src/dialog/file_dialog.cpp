// The file-open and file-save dialogs: a window of the "FileDialog" class over the work area with
// its folder and type rows, the list of the folder's entries, the name row and OK and Cancel,
// run modally over its disabled owner.
#include "../system/profile.h"
#include "../window/modal_loop.h"
#include "../window/window_server.h"
#include "dialog_log.h"
#include "dialog_look.h"
#include "file_dialog_state.h"
#include "modal_run.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/menubar.h"
#include "system_classes.h"
#include "test_answers.h"

#include <algorithm>

namespace platform::dialog {
namespace {

// Sizes at 96 dpi.
constexpr int kMargin = 6;
// The fields begin at the margin plus this width, 50 at 96 dpi.
constexpr int kLabelWidth = 44;
constexpr int kRowHeight = 22;
constexpr int kGap = 4;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;

void paint_dialog(HWND window, const FileDialogState* s) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(window, ps, client)) {
        fill_blend(dc, RECT{0, 0, client.right, scaled(3)}, kFocusColour, kEdgeColour);
        // The edit window draws no frame of its own.
        if (s) {
            const bool focused = GetFocus() == s->rows[3];
            const RECT& f = s->name_frame;
            // Draws nested one-pixel steps inward, so the frame grows thicker with the resolution
            // and has at least one.
            for (int i = 0; i < std::max(1, scaled(1)); ++i)
                frame_rounded(dc, RECT{f.left + i, f.top + i, f.right - i, f.bottom - i},
                              focused ? kFocusColour : kEdgeColour);
        }
    }
    EndPaint(window, &ps);
    repaint_children(window);
}

BOOL refuse(bool save, DWORD error, std::string_view reason) {
    // Logs before setting the error, so that nothing done while logging can replace the code the
    // caller will read.
    log_refusal(save ? "GetSaveFileNameW" : "GetOpenFileNameW", reason);
    SetLastError(error);
    return FALSE;
}

HWND child(HWND parent, const char16_t* cls, const std::u16string& text, DWORD style, int id,
           const RECT& r) {
    // For a child window the menu parameter carries its identifier, which comes back in the low
    // word of WM_COMMAND. The labels use 0. A failure returns null, which make_items tests.
    return CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(LONG_PTR(id)), nullptr, nullptr);
}

// The widest of the filters' descriptions, as a button writes a long label (plain).
int widest_description(const FileDialogState& s) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = default_font(false);
    HGDIOBJ old = SelectObject(dc, font);
    int widest = 0;
    // Measures the whole filter list and not just the current filter, so the layout chosen from it
    // still fits when the user changes the type.
    for (const FileFilter& f : s.filters) {
        SIZE size{};
        GetTextExtentPoint32W(dc, f.description.c_str(), int(f.description.size()), &size);
        widest = std::max(widest, int(size.cx));
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return widest;
}

bool make_items(FileDialogState& s, int width, int height) {
    auto px = [](int at_96) { return scaled(at_96); };
    const int m = px(kMargin);
    const int row = px(kRowHeight);
    const int gap = px(kGap);
    const int field_left = m + px(kLabelWidth);
    // A Smartphone's soft keys are the dialog's Save (or Open) and Cancel: it has no buttons.
    const bool buttons = !s.smartphone;
    // With buttons this is the top of their row. Without them it is chosen so that the name row
    // ends at the margin: at 96 dpi and height 294 it is 292, the name row starts at 266 and ends
    // at 288. With buttons the values are 264 and 238.
    const int bottom = buttons ? height - m - px(kButtonHeight) : height - m + gap;
    const int name_top = bottom - gap - row;
    // Leaves room for the coloured band and two rows: 6 + 3 + 2 * 26 = 61 at 96 dpi.
    const int list_top = m + px(3) + 2 * (row + gap);
    // Keeps the list at least one row high, even where a low window would make it overlap the name
    // row.
    const int list_bottom = std::max(list_top + px(kListRow), name_top - gap);
    // The type reads whole: where it does not fit beside its label, the folder and type rows
    // take the whole width without labels (their buttons say what they hold).
    const int frame = 2 * std::max(1, px(1)) + px(4);
    // At 96 dpi and width 240 the field has 240 - 6 - 50 = 184 pixels. The frame takes 6, so
    // descriptions up to 178 wide keep the labels.
    const bool labelled = widest_description(s) + frame <= width - m - field_left;
    const int row_left = labelled ? field_left : m;
    auto label_at = [&](int top) { return RECT{m, top + px(4), field_left, top + row}; };
    auto field_at = [&](int top, int left) { return RECT{left, top, width - m, top + row}; };
    const int place_top = m + px(3);
    const int type_top = place_top + row + gap;
    const DWORD stop = WS_TABSTOP;
    const auto inset = [](RECT r, int by) {
        return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
    };
    // Kept for paint_dialog, which draws this frame. The edit window itself is made 3 scaled
    // pixels smaller on each side so that it does not cover it.
    s.name_frame = field_at(name_top, field_left);
    // The chain stops at the first window that cannot be made, and the caller then destroys the
    // dialog with the children made so far. The order of the rows is fixed for the rest of the
    // dialog: 0 folder, 1 type, 2 list, 3 name.
    const bool made =
        (!labelled ||
         child(s.dialog, u"STATIC", u"Folder:", SS_NOPREFIX, 0, label_at(place_top))) &&
        (s.rows[0] = child(s.dialog, u"BUTTON", place_label(s), stop, kPlaceId,
                           field_at(place_top, row_left))) &&
        (!labelled || child(s.dialog, u"STATIC", u"Type:", SS_NOPREFIX, 0, label_at(type_top))) &&
        (s.rows[1] = child(s.dialog, u"BUTTON", s.filters[s.filter].description, stop, kTypeId,
                           field_at(type_top, row_left))) &&
        (s.rows[2] = child(s.dialog, kFileListClass, u"", stop, kListId,
                           RECT{m, list_top, width - m, list_bottom})) &&
        child(s.dialog, u"STATIC", u"Name:", SS_NOPREFIX, 0, label_at(name_top)) &&
        (s.rows[3] = child(s.dialog, u"EDIT", u"", stop | ES_AUTOHSCROLL, kNameId,
                           inset(field_at(name_top, field_left), px(3))));
    if (!made || !buttons)
        return made;
    // Cancel sits at the right margin and OK to its left with a gap of 8: at width 240 and 96 dpi
    // they cover 170 to 234 and 98 to 162.
    return (s.cancel = child(s.dialog, u"BUTTON", u"Cancel", stop, IDCANCEL,
                             RECT{width - m - px(kButtonWidth), bottom, width - m,
                                  bottom + px(kButtonHeight)})) &&
           (s.ok = child(s.dialog, u"BUTTON", s.save ? u"Save" : u"Open", stop | BS_DEFPUSHBUTTON,
                         IDOK,
                         RECT{width - m - 2 * px(kButtonWidth) - px(8), bottom,
                              width - m - px(kButtonWidth) - px(8), bottom + px(kButtonHeight)}));
}

// Labels for the soft keys: a bar whose two buttons are the dialog's OK and Cancel, so a
// Smartphone user sees what the keys do. Without it the keys still work (see dialog_key).
bool make_soft_key_bar(const FileDialogState& s) {
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof bar;
    bar.hwndParent = s.dialog;
    bar.dwFlags = SHCMBF_EMPTYBAR;
    // On failure the caller stores false, and dialog_key then acts on the soft keys itself.
    if (!SHCreateMenuBar(&bar))
        return false;
    const char16_t* labels[] = {s.save ? u"Save" : u"Open", u"Cancel"};
    // The same identifiers as the dialog's own buttons, so a press on the bar reaches the same
    // cases in file_dialog_proc.
    const int commands[] = {IDOK, IDCANCEL};
    for (int i = 0; i < 2; ++i) {
        TBBUTTON button{};
        button.iBitmap = I_IMAGENONE;
        button.idCommand = commands[i];
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
        button.iString = reinterpret_cast<LONG_PTR>(labels[i]);
        if (!SendMessageW(bar.hwndMB, TB_INSERTBUTTON, WPARAM(i),
                          reinterpret_cast<LPARAM>(&button)))
            return false;
    }
    return true;
}

// The name the caller put in the buffer, read no further than the buffer goes.
std::u16string initial_name(const OPENFILENAMEW& info) {
    std::u16string name;
    // The bound is tested before the character is read. A buffer of 4 holding "abcd" without a
    // terminator gives those four characters.
    for (DWORD i = 0; i < info.nMaxFile && info.lpstrFile[i]; ++i)
        name += info.lpstrFile[i];
    return name;
}

bool is_folder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The value for a missing path has every bit set, so without the first test it would pass as a
    // folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL run_file_dialog(OPENFILENAMEW* info, bool save) {
    // The checks come before any window is made, so a refusal has nothing to undo and leaves the
    // caller's structure as it was.
    if (!info || info->lStructSize != sizeof(OPENFILENAMEW))
        return refuse(save, ERROR_INVALID_PARAMETER, "the structure's size is wrong");
    if (!info->lpstrFile || info->nMaxFile == 0)
        return refuse(save, ERROR_INVALID_PARAMETER, "there is no file buffer");
    if (info->lpfnHook)
        return refuse(save, ERROR_INVALID_PARAMETER, "hooks are not supported");
    if (info->hwndOwner && !IsWindow(info->hwndOwner))
        return refuse(save, ERROR_INVALID_WINDOW_HANDLE, "the owner is not a window");
    std::optional<std::vector<FileFilter>> filters =
        read_filters(info->lpstrFilter, OPENFILENAME_MAX_FILTER);
    if (!filters)
        return refuse(save, ERROR_INVALID_PARAMETER, "the filter text does not end");

    // Lives on the stack while the window holds a pointer to it, so the window must be gone before
    // this function returns.
    FileDialogState s;
    s.info = info;
    s.save = save;
    s.title = info->lpstrTitle ? info->lpstrTitle : save ? u"Save As" : u"Open";
    s.filters = std::move(*filters);
    s.filter = filter_at(s.filters.size(), info->nFilterIndex);
    s.places = file_places();
    std::u16string name = initial_name(*info);
    // Later choices win: the first place, then the caller's initial folder if it exists, then the
    // folder in the offered name if that exists.
    s.folder = s.places.front();
    if (info->lpstrInitialDir && is_folder(info->lpstrInitialDir))
        s.folder = info->lpstrInitialDir;
    if (const WORD offset = file_offset(name); offset > 0) {
        // For "\Docs\a.txt" the offset is 6. The folder is the first 5 characters, "\Docs",
        // without the separator, and "a.txt" stays as the name.
        const std::u16string folder = name.substr(0, offset - 1);
        if (is_folder(folder))
            s.folder = folder;
        name.erase(0, offset);
    }

    s.smartphone = system::current_profile().kind == system::PlatformKind::smartphone;
    const RECT work = platform::window::server().work_area();
    // The owner given may be a child window; it is its top-level window that owns the dialog and
    // is disabled.
    const HWND owner_top = top_level_of(info->hwndOwner);
    // The title bar's OK is a Pocket PC's; a Smartphone's soft keys answer instead.
    s.dialog =
        CreateWindowExW(s.smartphone ? 0 : WS_EX_CAPTIONOKBTN, kFileDialogClass, s.title.c_str(),
                        WS_POPUP, work.left, work.top, work.right - work.left,
                        work.bottom - work.top, owner_top, nullptr, nullptr, &s);
    if (!s.dialog)
        return refuse(save, GetLastError(), "the dialog's window could not be made");
    if (!make_items(s, work.right - work.left, work.bottom - work.top)) {
        DestroyWindow(s.dialog);
        return refuse(save, ERROR_NOT_ENOUGH_MEMORY, "the dialog's items could not be made");
    }
    SetWindowTextW(s.rows[3], name.c_str());
    // Needs the rows made above, since it writes the folder's label and repaints the list.
    show_folder(s, s.folder);
    s.soft_key_bar = make_soft_key_bar(s);

    platform::window::OuterLoopMessages keep(s.dialog);
    {
        OwnerDisabled disabled(owner_top);
        ShowWindow(s.dialog, SW_SHOW);
        SetForegroundWindow(s.dialog);
        SetFocus(s.rows[2]);
        // The name row has the focus when a name is offered (a save), the list otherwise.
        if (save || !name.empty()) {
            SetWindowTextW(s.rows[3], name.c_str());
            SetFocus(s.rows[3]);
            // Selects the whole name, so that typing replaces it.
            SendMessageW(s.rows[3], EM_SETSEL, 0, -1);
        }
        UpdateWindow(s.dialog);
        // Posted, so the answer is taken inside the modal loop, as a user's action would be.
        if (file_dialog_answer_queued())
            PostMessageW(s.dialog, kTakeAnswer, 0, 0);
        // The actions do not leave the loop themselves: they set s.done, which is polled here.
        // Keys are offered to dialog_key through the second function.
        run_modal(
            s.dialog, [&s] { return s.done; },
            [&s](const MSG& message) { return dialog_key(s, message); }, keep);
        // The owner is enabled before the dialog is destroyed, so that Windows can activate it
        // again rather than some other window.
        disabled.release();
        if (IsWindow(s.dialog))
            DestroyWindow(s.dialog);
    }
    if (!s.chosen) {
        // A last error of 0 tells a cancelled dialog from a refused call, as both return FALSE.
        SetLastError(0);
        return FALSE;
    }
    // The terminator needs a place too: a path of 259 characters just fits a buffer of 260. When
    // it does not fit, the buffer is left untouched.
    if (s.result.size() + 1 > info->nMaxFile) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(s.result.begin(), s.result.end(), info->lpstrFile);
    info->lpstrFile[s.result.size()] = 0;
    info->nFileOffset = file_offset(s.result);
    info->nFileExtension = extension_offset(s.result);
    // The caller counts filters from 1, the state from 0.
    info->nFilterIndex = DWORD(s.filter + 1);
    if (info->lpstrFileTitle && info->nMaxFileTitle > 0) {
        const std::u16string title = s.result.substr(info->nFileOffset);
        // Cuts a long title to fit: with room for 8, "report.txt" becomes "report." and the
        // terminator. The test for a size above 0 keeps the subtraction from wrapping around.
        const std::size_t count = std::min<std::size_t>(title.size(), info->nMaxFileTitle - 1);
        std::copy_n(title.begin(), count, info->lpstrFileTitle);
        info->lpstrFileTitle[count] = 0;
    }
    SetLastError(0);
    return TRUE;
}

} // namespace

LRESULT file_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (keep_create_param(window, message, lparam))
        return 0;
    FileDialogState* s = state_of(window);
    switch (message) {
    case WM_PAINT:
        paint_dialog(window, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        // The frame round the name row is painted by this window in a colour that follows the
        // edit's focus, so a focus change there must repaint it here.
        if (s && (HIWORD(wparam) == EN_SETFOCUS || HIWORD(wparam) == EN_KILLFOCUS))
            InvalidateRect(window, &s->name_frame, FALSE);
        // Other notifications, such as the edit's EN_CHANGE, stop here. BN_CLICKED is 0, which is
        // also what commands from the soft key bar carry.
        if (!s || HIWORD(wparam) != BN_CLICKED)
            return 0;
        switch (LOWORD(wparam)) {
        case IDOK:
            press_ok(*s);
            break;
        case IDCANCEL:
            cancel(*s);
            break;
        case kPlaceId:
            next_place(*s, 1);
            break;
        case kTypeId:
            next_filter(*s, 1);
            break;
        default:
            break;
        }
        return 0;
    case WM_CLOSE:
        if (s)
            cancel(*s);
        return 0;
    case kTakeAnswer:
        if (s)
            take_test_answer(*s);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace platform::dialog

// FALSE covers both a cancel and a failure; the last error is 0 for a cancel.
BOOL GetOpenFileNameW(LPOPENFILENAMEW info) {
    return platform::dialog::run_file_dialog(info, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW info) {
    return platform::dialog::run_file_dialog(info, true);
}
