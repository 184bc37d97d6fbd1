#pragma once
// The state of a running file dialog and what its keys, taps and buttons do with it; the
// dialog's window keeps it in its first slot, the list window reads it through its parent.
#include "file_dialog_model.h"
#include "platform/commdlg.h"

#include <array>
#include <string>
#include <vector>

namespace platform::dialog {

inline constexpr int kPlaceId = 1101;
inline constexpr int kTypeId = 1102;
inline constexpr int kListId = 1103;
inline constexpr int kNameId = 1104;
// Posted to the dialog: take the next answer a test queued.
inline constexpr UINT kTakeAnswer = WM_USER + 100;
// The height of a list row at 96 dpi.
inline constexpr int kListRow = 18;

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
    HWND ok = nullptr;          // none on a Smartphone: its soft keys are OK and Cancel
    HWND cancel = nullptr;
    bool smartphone = false;
    RECT name_frame{};         // around the name row's edit window
    bool soft_key_bar = false; // the soft keys press the bar's buttons
    bool answered_by_test = false;
    bool done = false;
    bool chosen = false;
    std::u16string result;
};

FileDialogState* state_of(HWND window);
// The label of the folder row: the current folder without its leading "\".
std::u16string place_label(const FileDialogState& s);
// How many rows the list window shows.
int list_rows(HWND list);

void show_folder(FileDialogState& s, const std::u16string& folder);
void next_place(FileDialogState& s, int step);
void next_filter(FileDialogState& s, int step);
// Selects a list entry; a file's name goes to the name row.
void select_entry(FileDialogState& s, int index);
// Opens the selected folder, or takes the selected file (or the name row when none is).
void open_selected(FileDialogState& s);
// Takes the name row as OK does, with the prompts the flags ask for.
void press_ok(FileDialogState& s);
void cancel(FileDialogState& s);
void take_test_answer(FileDialogState& s);
// The dialog's keys: true for a key it took.
bool dialog_key(FileDialogState& s, const MSG& message);

} // namespace platform::dialog
