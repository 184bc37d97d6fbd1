#pragma once
// The file-open and file-save dialogs: modal dialogs drawn as windows of the calling process, over
// the whole work area, with the same modal-loop rules as message boxes (see dialog.h).
//
// The dialog lists the current folder's sub-folders and the files matching the chosen filter; the
// folder row offers "My Documents" first, then each storage card; the type row offers the filters;
// the name row is an "EDIT" window; OK and Cancel end it. Keys alone work it (the Smartphone has no
// pen): Up and Down move the focus between the rows (in the list they move the selection), Left
// and Right change the folder or the type on those rows, Enter opens the folder selected in the
// list or presses OK, Back (Escape) cancels; the soft keys, labelled on a menu bar of the dialog,
// press OK (left) and Cancel (right).
// A tap on a list entry selects it (a file's name goes to the name row); a tap on the entry already
// selected opens it.
//
// OK takes the name row: a name without a folder lies in the current folder; a name naming a folder
// opens it; a file name without an extension gets "." + lpstrDefExt (when that is set).
#include "platform/window.h"

struct OPENFILENAMEW {
    DWORD lStructSize; // sizeof(OPENFILENAMEW)
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of a description and patterns joined by ";", each ending with a NUL, the last pair
    // followed by a second NUL; null lists every file.
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter; // not used
    DWORD nMaxCustFilter;
    // 1-based filter shown first, 0 (or one past the pairs) for the first; on success the filter
    // that was chosen.
    DWORD nFilterIndex;
    // In: the name shown first (may be empty); out: the chosen full path. nMaxFile characters,
    // the terminating NUL included.
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle; // when set: out, the chosen file's name, cut to nMaxFileTitle
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir; // null: "\My Documents"
    LPCWSTR lpstrTitle;      // null: "Open" or "Save As"
    DWORD Flags;
    WORD nFileOffset;    // out: where the file name starts in lpstrFile
    WORD nFileExtension; // out: where its extension starts (after the dot), 0 when it has none
    LPCWSTR lpstrDefExt; // without a dot, e.g. "txt"; null or empty adds none
    LPARAM lCustData;
    void* lpfnHook;         // not supported: must be null
    LPCWSTR lpTemplateName; // not supported
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
using OPENFILENAME = OPENFILENAMEW;

#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004 // there is no read-only box to hide: accepted, changes nothing
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000

// The longest filter text read (both NULs included); a longer one is refused.
#define OPENFILENAME_MAX_FILTER 8192

// TRUE with the chosen path in lpstrFile when the user pressed OK on a name; FALSE when he
// cancelled (last error 0), or when the dialog could not run (a last error: a wrong structure
// size, no file buffer, a hook, an owner that is not a window, an over-long filter) or the
// chosen path does not fit lpstrFile (ERROR_INSUFFICIENT_BUFFER).
//
// OFN_OVERWRITEPROMPT (save): an existing file is replaced only after the user answered Yes.
// OFN_CREATEPROMPT (open): a file that does not exist is taken only after he answered Yes.
// OFN_FILEMUSTEXIST (open): a file that does not exist is refused with a box. After No or a
// refusal the dialog stays.
PLATFORM_API BOOL GetOpenFileNameW(LPOPENFILENAMEW info);
PLATFORM_API BOOL GetSaveFileNameW(LPOPENFILENAMEW info);
