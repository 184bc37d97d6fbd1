// The file-open and file-save dialogs: a window of the "FileDialog" class over the work area with
// its folder and type rows, the list of the folder's entries, the name row and OK and Cancel,
// run modally over its disabled owner.
#include "../files/wildcard.h"
#include "../window/modal_loop.h"
#include "../window/window_server.h"
#include "dialog_log.h"
#include "dialog_look.h"
#include "file_dialog_model.h"
#include "modal_run.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "system_classes.h"
#include "test_answers.h"

#include <algorithm>
#include <array>

namespace platform::dialog {
namespace {

constexpr int kPlaceId = 1101;
constexpr int kTypeId = 1102;
constexpr int kListId = 1103;
constexpr int kNameId = 1104;
// Posted to the dialog: take the next answer a test queued.
constexpr UINT kTakeAnswer = WM_USER + 100;

// Sizes at 96 dpi.
constexpr int kMargin = 6;
constexpr int kLabelWidth = 44;
constexpr int kRowHeight = 22;
constexpr int kGap = 4;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;
constexpr int kListRow = 18;

struct FileDialogState {
    OPENFILENAMEW* info = nullptr;
    bool save = false;
    std::u16string title;
    std::vector<FileFilter> filters;
    std::size_t filter = 0;
    std::vector<std::u16string> places;
    std::size_t place = 0;
    std::u16string folder;
    std::vector<FolderEntry> entries;
    int selected = -1;
    int top = 0;
    HWND dialog = nullptr;
    std::array<HWND, 4> rows{}; // place, type, list, name: in focus order, then OK and Cancel
    HWND ok = nullptr;
    HWND cancel = nullptr;
    RECT name_frame{}; // around the name row's edit window
    bool answered_by_test = false;
    bool done = false;
    bool chosen = false;
    std::u16string result;
};

FileDialogState* state_of(HWND window) {
    return reinterpret_cast<FileDialogState*>(GetWindowLongW(window, 0));
}

FileDialogState* list_state(HWND list) {
    return state_of(GetParent(list));
}

// The windows the focus moves through, in order.
std::vector<HWND> focus_order(const FileDialogState& s) {
    return {s.rows[0], s.rows[1], s.rows[2], s.rows[3], s.ok, s.cancel};
}

std::u16string place_label(const FileDialogState& s) {
    std::u16string label = s.folder;
    if (!label.empty() && label.front() == u'\\')
        label.erase(0, 1);
    return label.empty() ? std::u16string(u"\\") : label;
}

int list_rows(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    return std::max(1, (client.bottom - client.top - 2 * scaled(1)) / scaled(kListRow));
}

void keep_selection_visible(FileDialogState& s) {
    const int rows = list_rows(s.rows[2]);
    if (s.selected < s.top)
        s.top = std::max(0, s.selected);
    else if (s.selected >= s.top + rows)
        s.top = s.selected - rows + 1;
    InvalidateRect(s.rows[2], nullptr, FALSE);
}

void show_folder(FileDialogState& s, const std::u16string& folder) {
    s.folder = folder;
    s.entries = list_folder(folder, s.filters[s.filter], s.places);
    s.selected = -1;
    s.top = 0;
    SetWindowTextW(s.rows[0], place_label(s).c_str());
    InvalidateRect(s.rows[2], nullptr, FALSE);
}

void next_place(FileDialogState& s, int step) {
    const int count = int(s.places.size());
    s.place = std::size_t((int(s.place) + step + count) % count);
    show_folder(s, s.places[s.place]);
}

void next_filter(FileDialogState& s, int step) {
    const int count = int(s.filters.size());
    s.filter = std::size_t((int(s.filter) + step + count) % count);
    SetWindowTextW(s.rows[1], s.filters[s.filter].description.c_str());
    show_folder(s, s.folder);
}

void select_entry(FileDialogState& s, int index) {
    if (s.entries.empty())
        return;
    s.selected = std::clamp(index, 0, int(s.entries.size()) - 1);
    const FolderEntry& entry = s.entries[std::size_t(s.selected)];
    if (!entry.folder)
        SetWindowTextW(s.rows[3], entry.name.c_str());
    keep_selection_visible(s);
}

void cancel(FileDialogState& s) {
    s.done = true;
}

// After a refused answer of a test the dialog goes on with the next one, or cancels.
void stay(FileDialogState& s) {
    if (s.answered_by_test)
        PostMessageW(s.dialog, kTakeAnswer, 0, 0);
}

bool asked_yes(FileDialogState& s, const std::u16string& text) {
    return MessageBoxW(s.dialog, text.c_str(), s.title.c_str(), MB_YESNO) == IDYES;
}

void press_ok(FileDialogState& s) {
    const std::u16string typed = text_of_window(s.rows[3]);
    const std::u16string named = typed_path(s.folder, typed, u"");
    const DWORD named_attributes =
        named.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(named.c_str());
    if (named.empty() || has_wildcards(named)) {
        stay(s);
        return;
    }
    if (named_attributes != INVALID_FILE_ATTRIBUTES &&
        (named_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetWindowTextW(s.rows[3], u"");
        show_folder(s, named);
        stay(s);
        return;
    }
    const std::u16string default_extension =
        s.info->lpstrDefExt ? std::u16string(s.info->lpstrDefExt) : std::u16string();
    const std::u16string path = typed_path(s.folder, typed, default_extension);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    const std::u16string name = path.substr(file_offset(path));
    const DWORD flags = s.info->Flags;
    bool take = true;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        take = false;
    else if (s.save && exists && (flags & OFN_OVERWRITEPROMPT))
        take = asked_yes(s, name + u" already exists.\nDo you want to replace it?");
    else if (!s.save && !exists && (flags & OFN_FILEMUSTEXIST)) {
        MessageBoxW(s.dialog, (name + u"\nThe file was not found.").c_str(), s.title.c_str(),
                    MB_OK);
        take = false;
    } else if (!s.save && !exists && (flags & OFN_CREATEPROMPT))
        take = asked_yes(s, name + u" does not exist.\nDo you want to create it?");
    if (!take) {
        stay(s);
        return;
    }
    s.result = path;
    s.chosen = true;
    s.done = true;
}

void open_selected(FileDialogState& s) {
    if (s.selected < 0 || s.selected >= int(s.entries.size())) {
        press_ok(s);
        return;
    }
    const FolderEntry entry = s.entries[std::size_t(s.selected)];
    if (!entry.folder) {
        SetWindowTextW(s.rows[3], entry.name.c_str());
        press_ok(s);
    } else if (entry.name == u"..") {
        show_folder(s, parent_folder(s.folder));
    } else {
        show_folder(s, s.folder + u"\\" + entry.name);
    }
}

void take_test_answer(FileDialogState& s) {
    std::optional<std::u16string> answer = take_file_dialog_answer();
    s.answered_by_test = true;
    if (!answer) {
        cancel(s);
        return;
    }
    SetWindowTextW(s.rows[3], answer->c_str());
    press_ok(s);
}

void move_focus(const FileDialogState& s, int step) {
    const std::vector<HWND> order = focus_order(s);
    const auto at = std::find(order.begin(), order.end(), GetFocus());
    const int count = int(order.size());
    const int index = at == order.end() ? 0 : int(at - order.begin());
    SetFocus(order[std::size_t((index + step + count) % count)]);
}

// The keys of the dialog: true for a key it took.
bool dialog_key(FileDialogState& s, const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.hwnd != s.dialog && !IsChild(s.dialog, message.hwnd)))
        return false;
    const HWND focus = GetFocus();
    switch (message.wParam) {
    case VK_RETURN:
        if (focus == s.cancel)
            cancel(s);
        else if (focus == s.rows[0])
            next_place(s, 1);
        else if (focus == s.rows[1])
            next_filter(s, 1);
        else if (focus == s.rows[2])
            open_selected(s);
        else
            press_ok(s);
        return true;
    case VK_ESCAPE:
    case VK_TSOFT2:
        cancel(s);
        return true;
    case VK_TSOFT1:
        press_ok(s);
        return true;
    case VK_TAB:
        move_focus(s, 1);
        return true;
    case VK_UP:
    case VK_DOWN: {
        const int step = message.wParam == VK_UP ? -1 : 1;
        const int next = s.selected + step;
        if (focus == s.rows[2] && next >= 0 && next < int(s.entries.size()))
            select_entry(s, next);
        else
            move_focus(s, step);
        return true;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = message.wParam == VK_LEFT ? -1 : 1;
        if (focus == s.rows[0])
            next_place(s, step);
        else if (focus == s.rows[1])
            next_filter(s, step);
        else if (focus == s.ok || focus == s.cancel)
            SetFocus(focus == s.ok ? s.cancel : s.ok);
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

void paint_list(HWND list, FileDialogState& s) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(list, ps, client)) {
        const int line = std::max(1, scaled(1));
        for (int i = 0; i < line; ++i)
            frame_rounded(
                dc, RECT{client.left + i, client.top + i, client.right - i, client.bottom - i},
                GetFocus() == list ? kFocusColour : kEdgeColour);
        HFONT font = default_font(false);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        const int row = scaled(kListRow);
        const int rows = list_rows(list);
        for (int i = 0; i < rows && s.top + i < int(s.entries.size()); ++i) {
            const int index = s.top + i;
            const FolderEntry& entry = s.entries[std::size_t(index)];
            const RECT r{client.left + 2 * line, client.top + line + i * row,
                         client.right - 2 * line, client.top + line + (i + 1) * row};
            const bool selected = index == s.selected;
            if (selected)
                fill_solid(dc, r, GetFocus() == list ? kFocusColour : RGB(0xD4, 0xDE, 0xEE));
            SetTextColor(dc, selected && GetFocus() == list ? kPageColour : kTextColour);
            RECT text = r;
            text.left += scaled(4);
            if (entry.folder) {
                // A folder glyph ahead of the name.
                const int h = scaled(9);
                const RECT glyph{text.left, r.top + (row - h) / 2, text.left + scaled(12),
                                 r.top + (row - h) / 2 + h};
                fill_solid(dc, glyph, RGB(0xE8, 0xB8, 0x38));
                frame_rounded(dc, glyph, RGB(0x9A, 0x70, 0x10));
                text.left = glyph.right + scaled(4);
            }
            const std::u16string label = entry.name == u".." ? u"(up one level)" : entry.name;
            DrawTextW(dc, label.c_str(), int(label.size()), &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (s.entries.empty()) {
            RECT text{client.left + scaled(6), client.top + line, client.right - scaled(6),
                      client.top + line + row};
            SetTextColor(dc, kGreyTextColour);
            DrawTextW(dc, u"(no files)", -1, &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(list, &ps);
}

void paint_dialog(HWND window, const FileDialogState* s) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(window, ps, client)) {
        fill_blend(dc, RECT{0, 0, client.right, scaled(3)}, kFocusColour, kEdgeColour);
        // The edit window draws no frame of its own.
        if (s) {
            const bool focused = GetFocus() == s->rows[3];
            const RECT& f = s->name_frame;
            for (int i = 0; i < std::max(1, scaled(1)); ++i)
                frame_rounded(dc, RECT{f.left + i, f.top + i, f.right - i, f.bottom - i},
                              focused ? kFocusColour : kEdgeColour);
        }
    }
    EndPaint(window, &ps);
    repaint_children(window);
}

BOOL refuse(DWORD error, std::string_view reason) {
    log_refusal("GetOpenFileNameW", reason);
    SetLastError(error);
    return FALSE;
}

HWND child(HWND parent, const char16_t* cls, const std::u16string& text, DWORD style, int id,
           const RECT& r) {
    return CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(LONG_PTR(id)), nullptr, nullptr);
}

bool make_items(FileDialogState& s, int width, int height) {
    auto px = [](int at_96) { return scaled(at_96); };
    const int m = px(kMargin);
    const int row = px(kRowHeight);
    const int gap = px(kGap);
    const int field_left = m + px(kLabelWidth);
    const int buttons_top = height - m - px(kButtonHeight);
    const int name_top = buttons_top - gap - row;
    const int list_top = m + px(3) + 2 * (row + gap);
    const int list_bottom = std::max(list_top + px(kListRow), name_top - gap);
    auto label_at = [&](int top) { return RECT{m, top + px(4), field_left, top + row}; };
    auto field_at = [&](int top) { return RECT{field_left, top, width - m, top + row}; };
    const int place_top = m + px(3);
    const int type_top = place_top + row + gap;
    const DWORD stop = WS_TABSTOP;
    const auto inset = [](RECT r, int by) {
        return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
    };
    s.name_frame = field_at(name_top);
    const bool made =
        child(s.dialog, u"STATIC", u"Folder:", SS_NOPREFIX, 0, label_at(place_top)) &&
        (s.rows[0] =
             child(s.dialog, u"BUTTON", place_label(s), stop, kPlaceId, field_at(place_top))) &&
        child(s.dialog, u"STATIC", u"Type:", SS_NOPREFIX, 0, label_at(type_top)) &&
        (s.rows[1] = child(s.dialog, u"BUTTON", s.filters[s.filter].description, stop, kTypeId,
                           field_at(type_top))) &&
        (s.rows[2] = child(s.dialog, kFileListClass, u"", stop, kListId,
                           RECT{m, list_top, width - m, list_bottom})) &&
        child(s.dialog, u"STATIC", u"Name:", SS_NOPREFIX, 0, label_at(name_top)) &&
        (s.rows[3] = child(s.dialog, u"EDIT", u"", stop | ES_AUTOHSCROLL, kNameId,
                           inset(field_at(name_top), px(3)))) &&
        (s.cancel = child(s.dialog, u"BUTTON", u"Cancel", stop, IDCANCEL,
                          RECT{width - m - px(kButtonWidth), buttons_top, width - m,
                               buttons_top + px(kButtonHeight)})) &&
        (s.ok =
             child(s.dialog, u"BUTTON", s.save ? u"Save" : u"Open", stop | BS_DEFPUSHBUTTON, IDOK,
                   RECT{width - m - 2 * px(kButtonWidth) - px(8), buttons_top,
                        width - m - px(kButtonWidth) - px(8), buttons_top + px(kButtonHeight)}));
    return made;
}

// The name the caller put in the buffer, read no further than the buffer goes.
std::u16string initial_name(const OPENFILENAMEW& info) {
    std::u16string name;
    for (DWORD i = 0; i < info.nMaxFile && info.lpstrFile[i]; ++i)
        name += info.lpstrFile[i];
    return name;
}

bool is_folder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL run_file_dialog(OPENFILENAMEW* info, bool save) {
    if (!info || info->lStructSize != sizeof(OPENFILENAMEW))
        return refuse(ERROR_INVALID_PARAMETER, "the structure's size is wrong");
    if (!info->lpstrFile || info->nMaxFile == 0)
        return refuse(ERROR_INVALID_PARAMETER, "there is no file buffer");
    if (info->lpfnHook)
        return refuse(ERROR_INVALID_PARAMETER, "hooks are not supported");
    if (info->hwndOwner && !IsWindow(info->hwndOwner))
        return refuse(ERROR_INVALID_WINDOW_HANDLE, "the owner is not a window");
    std::optional<std::vector<FileFilter>> filters =
        read_filters(info->lpstrFilter, OPENFILENAME_MAX_FILTER);
    if (!filters)
        return refuse(ERROR_INVALID_PARAMETER, "the filter text does not end");

    FileDialogState s;
    s.info = info;
    s.save = save;
    s.title = info->lpstrTitle ? info->lpstrTitle : save ? u"Save As" : u"Open";
    s.filters = std::move(*filters);
    s.filter = filter_at(s.filters.size(), info->nFilterIndex);
    s.places = file_places();
    std::u16string name = initial_name(*info);
    s.folder = s.places.front();
    if (info->lpstrInitialDir && is_folder(info->lpstrInitialDir))
        s.folder = info->lpstrInitialDir;
    if (const WORD offset = file_offset(name); offset > 0) {
        const std::u16string folder = name.substr(0, offset - 1);
        if (is_folder(folder))
            s.folder = folder;
        name.erase(0, offset);
    }

    const RECT work = platform::window::server().work_area();
    const HWND owner_top = top_level_of(info->hwndOwner);
    s.dialog = CreateWindowExW(WS_EX_CAPTIONOKBTN, kFileDialogClass, s.title.c_str(), WS_POPUP,
                               work.left, work.top, work.right - work.left, work.bottom - work.top,
                               owner_top, nullptr, nullptr, &s);
    if (!s.dialog)
        return refuse(GetLastError(), "the dialog's window could not be made");
    if (!make_items(s, work.right - work.left, work.bottom - work.top)) {
        DestroyWindow(s.dialog);
        return refuse(ERROR_NOT_ENOUGH_MEMORY, "the dialog's items could not be made");
    }
    SetWindowTextW(s.rows[3], name.c_str());
    show_folder(s, s.folder);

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
            SendMessageW(s.rows[3], EM_SETSEL, 0, -1);
        }
        UpdateWindow(s.dialog);
        if (file_dialog_answer_queued())
            PostMessageW(s.dialog, kTakeAnswer, 0, 0);
        run_modal(
            s.dialog, [&s] { return s.done; },
            [&s](const MSG& message) { return dialog_key(s, message); }, keep);
        disabled.release();
        if (IsWindow(s.dialog))
            DestroyWindow(s.dialog);
    }
    if (!s.chosen) {
        SetLastError(0);
        return FALSE;
    }
    if (s.result.size() + 1 > info->nMaxFile) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(s.result.begin(), s.result.end(), info->lpstrFile);
    info->lpstrFile[s.result.size()] = 0;
    info->nFileOffset = file_offset(s.result);
    info->nFileExtension = extension_offset(s.result);
    info->nFilterIndex = DWORD(s.filter + 1);
    if (info->lpstrFileTitle && info->nMaxFileTitle > 0) {
        const std::u16string title = s.result.substr(info->nFileOffset);
        const std::size_t count = std::min<std::size_t>(title.size(), info->nMaxFileTitle - 1);
        std::copy_n(title.begin(), count, info->lpstrFileTitle);
        info->lpstrFileTitle[count] = 0;
    }
    SetLastError(0);
    return TRUE;
}

} // namespace

LRESULT file_list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    FileDialogState* s = list_state(window);
    switch (message) {
    case WM_PAINT:
        if (s)
            paint_list(window, *s);
        else
            ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != window)
            SetFocus(window);
        if (!s)
            return 0;
        const int row = (GET_Y_LPARAM(lparam) - std::max(1, scaled(1))) / scaled(kListRow);
        const int index = s->top + row;
        if (row < 0 || index >= int(s->entries.size()))
            return 0;
        if (index == s->selected)
            open_selected(*s);
        else
            select_entry(*s, index);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT file_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    FileDialogState* s = state_of(window);
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLongW(window, 0, 0);
        return 0;
    case WM_PAINT:
        paint_dialog(window, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        if (s && (HIWORD(wparam) == EN_SETFOCUS || HIWORD(wparam) == EN_KILLFOCUS))
            InvalidateRect(window, &s->name_frame, FALSE);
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

BOOL GetOpenFileNameW(LPOPENFILENAMEW info) {
    return platform::dialog::run_file_dialog(info, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW info) {
    return platform::dialog::run_file_dialog(info, true);
}
