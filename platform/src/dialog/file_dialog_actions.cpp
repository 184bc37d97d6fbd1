// What the file dialog's keys, taps and buttons do.
#include "../files/wildcard.h"
#include "dialog_look.h"
#include "file_dialog_state.h"
#include "platform/dialog.h"
#include "platform/file.h"
#include "system_classes.h"
#include "test_answers.h"

#include <algorithm>

namespace platform::dialog {
namespace {

// Turns keys, button presses and queued test answers into changes of one shared FileDialogState.
// Keys enter through dialog_key, commands of the window procedure call the same actions directly,
// and test answers are typed into the name row and confirmed like a user's. A change of folder,
// place or filter goes through show_folder, which lists the entries again and drops the selection.
// Nothing here closes the window: cancel and press_ok set done, which the modal loop polls, and
// chosen is set just for an accepted path. The row windows must exist before these functions run.
std::vector<HWND> focus_order(const FileDialogState& s) {
    std::vector<HWND> order(s.rows.begin(), s.rows.end());
    for (HWND button : {s.ok, s.cancel})
        if (button)
            order.push_back(button);
    return order;
}

void keep_selection_visible(FileDialogState& s) {
    // Scrolls no further than needed: with 5 rows, top 0 and entry 7 selected, top becomes 3 and
    // entries 3 to 7 show.
    const int rows = list_rows(s.rows[2]);
    if (s.selected < s.top)
        s.top = std::max(0, s.selected);
    else if (s.selected >= s.top + rows)
        s.top = s.selected - rows + 1;
    InvalidateRect(s.rows[2], nullptr, FALSE);
}

// After a refused answer of a test the dialog goes on with the next one, or cancels.
void stay(FileDialogState& s) {
    // Posted, so press_ok returns before the next answer is taken instead of calling itself again.
    // The chain ends when take_test_answer finds no answer and cancels.
    if (s.answered_by_test)
        PostMessageW(s.dialog, kTakeAnswer, 0, 0);
}

bool asked_yes(FileDialogState& s, const std::u16string& text) {
    return MessageBoxW(s.dialog, text.c_str(), s.title.c_str(), MB_YESNO) == IDYES;
}

void move_focus(const FileDialogState& s, int step) {
    const std::vector<HWND> order = focus_order(s);
    const auto at = std::find(order.begin(), order.end(), GetFocus());
    const int count = int(order.size());
    const int index = at == order.end() ? 0 : int(at - order.begin());
    // Adding the count keeps the sum from going negative: with 6 windows, stepping back from 0
    // gives 5. A focus outside the order counts as position 0.
    SetFocus(order[std::size_t((index + step + count) % count)]);
}

} // namespace

FileDialogState* state_of(HWND window) {
    return reinterpret_cast<FileDialogState*>(GetWindowLongW(window, 0));
}

std::u16string place_label(const FileDialogState& s) {
    std::u16string label = s.folder;
    // "\Docs" is shown as "Docs", while the root, left empty by this, is shown as a single
    // backslash.
    if (!label.empty() && label.front() == u'\\')
        label.erase(0, 1);
    return label.empty() ? std::u16string(u"\\") : label;
}

int list_rows(HWND list) {
    RECT client;
    GetClientRect(list, &client);
    // A row that fits in part is not counted, and a list too low for one still reports 1, so the
    // scrolling sums never work with zero rows.
    return std::max(1, (client.bottom - client.top - 2 * scaled(1)) / scaled(kListRow));
}

void show_folder(FileDialogState& s, const std::u16string& folder) {
    s.folder = folder;
    s.entries = list_folder(folder, s.filters[s.filter], s.places);
    // An index into the old entries means nothing in the new list. From -1, Down selects entry 0.
    s.selected = -1;
    s.top = 0;
    SetWindowTextW(s.rows[0], place_label(s).c_str());
    InvalidateRect(s.rows[2], nullptr, FALSE);
}

void next_place(FileDialogState& s, int step) {
    const int count = int(s.places.size());
    // Wraps both ways: with 3 places, stepping back from 0 gives 2. The step starts from the place
    // last chosen here, not from a folder the user has browsed to since.
    s.place = std::size_t((int(s.place) + step + count) % count);
    show_folder(s, s.places[s.place]);
}

void next_filter(FileDialogState& s, int step) {
    const int count = int(s.filters.size());
    s.filter = std::size_t((int(s.filter) + step + count) % count);
    SetWindowTextW(s.rows[1], s.filters[s.filter].description.c_str());
    // The filter decides what is listed, so the same folder is read again.
    show_folder(s, s.folder);
}

void select_entry(FileDialogState& s, int index) {
    // An empty list would give the clamp an upper bound of -1, below its lower one, which
    // std::clamp does not allow.
    if (s.entries.empty())
        return;
    s.selected = std::clamp(index, 0, int(s.entries.size()) - 1);
    const FolderEntry& entry = s.entries[std::size_t(s.selected)];
    // A folder leaves the name row alone, so a name typed for saving survives browsing.
    if (!entry.folder)
        SetWindowTextW(s.rows[3], entry.name.c_str());
    keep_selection_visible(s);
}

void cancel(FileDialogState& s) {
    s.done = true;
}

void press_ok(FileDialogState& s) {
    const std::u16string typed = text_of_window(s.rows[3]);
    // Tried first without the default extension, so that a typed folder is recognised: with "txt"
    // as the default, "Docs" could otherwise be looked up as "Docs.txt".
    const std::u16string named = typed_path(s.folder, typed, u"");
    const DWORD named_attributes =
        named.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(named.c_str());
    if (named.empty() || has_wildcards(named)) {
        stay(s);
        return;
    }
    if (named_attributes != INVALID_FILE_ATTRIBUTES &&
        (named_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A folder is opened rather than returned. The name row is emptied so that the next OK
        // does not apply the folder's name again.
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
    // The path with its extension can name a folder even when the typed one did not. Below, a save
    // asks before replacing and an open checks for a missing file, each just when the caller's
    // flags request it; otherwise the path is taken.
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
    // A copy, because show_folder replaces the entries while the name may still be in use.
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
    // Set before press_ok, so that a refusal there makes stay ask for the next answer.
    s.answered_by_test = true;
    if (!answer) {
        cancel(s);
        return;
    }
    SetWindowTextW(s.rows[3], answer->c_str());
    press_ok(s);
}

// The keys of the dialog: true for a key it took.
bool dialog_key(FileDialogState& s, const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.hwnd != s.dialog && !IsChild(s.dialog, message.hwnd)))
        return false;
    const HWND focus = GetFocus();
    switch (message.wParam) {
    case VK_RETURN:
        // Without buttons s.cancel can be null, and then a null focus would compare equal to it.
        if (focus && focus == s.cancel)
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
        cancel(s);
        return true;
    case VK_TSOFT1:
    case VK_TSOFT2:
        // With a bar the keys press its buttons when released.
        if (!s.soft_key_bar) {
            if (message.wParam == VK_TSOFT1)
                press_ok(s);
            else
                cancel(s);
        }
        return true;
    case VK_TAB:
        move_focus(s, 1);
        return true;
    case VK_UP:
    case VK_DOWN: {
        const int step = message.wParam == VK_UP ? -1 : 1;
        const int next = s.selected + step;
        // Past either end of the list the arrow moves the focus instead: Up on entry 0 goes to the
        // type row.
        if (focus == s.rows[2] && next >= 0 && next < int(s.entries.size()))
            select_entry(s, next);
        else
            move_focus(s, step);
        return true;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = message.wParam == VK_LEFT ? -1 : 1;
        // On the folder and type rows the arrows change the value, and on the buttons they swap
        // the focus. Elsewhere the key is not taken, so the name row can move its caret.
        if (focus == s.rows[0])
            next_place(s, step);
        else if (focus == s.rows[1])
            next_filter(s, step);
        else if (focus && (focus == s.ok || focus == s.cancel))
            SetFocus(focus == s.ok ? s.cancel : s.ok);
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

} // namespace platform::dialog
