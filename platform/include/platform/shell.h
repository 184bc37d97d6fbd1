#pragma once
// The shell: special folders and starting programs and documents.
#include "platform/com.h"
#include "platform/gdi_types.h"
#include "platform/kernel.h"
#include "platform/window.h"

#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_WINDOWS 0x0024
#define CSIDL_PROGRAM_FILES 0x0026

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// The item list is freed with CoTaskMemFree.
PLATFORM_API HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);
PLATFORM_API BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPWSTR path);
PLATFORM_API BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int csidl, BOOL create);

#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// Starts a program (its command line passed verbatim, as one string), a shortcut (".lnk":
// "<n>#<command line>") or a document, opened by its extension's class under HKEY_CLASSES_ROOT
// (".ext" names the class, whose "Shell\Open\Command" gives the program, "%1" standing for the
// document and "%*" for the parameters). A bare name ("ctlpnl") is a program of "\Windows". The
// process handle is waitable, reports the exit code and names the program (GetModuleFileNameW).
// Refusals: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND (the file or its handler is missing),
// ERROR_NO_ASSOCIATION, ERROR_BAD_FORMAT (a damaged shortcut), ERROR_BAD_EXE_FORMAT,
// ERROR_FILENAME_EXCED_RANGE (a name over 260 characters), ERROR_INVALID_PARAMETER (a command
// line over 32767). The device records every start and logs every refusal.
PLATFORM_API BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);

// Writes a new shortcut file to `target`, a command line (a program, quoted when it holds
// blanks, and its arguments), in the form ShellExecuteEx and the system's text reader both read.
// FALSE when the file exists already (ERROR_FILE_EXISTS) or cannot be written.
PLATFORM_API BOOL SHCreateShortcut(LPCWSTR shortcut, LPCWSTR target);

// ---- file icons ----
#define SHGFI_ICON 0x000000100u
#define SHGFI_SYSICONINDEX 0x000004000u
#define SHGFI_SMALLICON 0x000000001u

struct SHFILEINFO {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};

// The system image list: one small icon per kind of file.
#define SHELL_ICON_FOLDER 0
#define SHELL_ICON_PROGRAM 1
#define SHELL_ICON_DOCUMENT 2
#define SHELL_ICON_WEB_PAGE 3
#define SHELL_ICON_CABINET 4
#define SHELL_ICON_NONE 5

// With SHGFI_SYSICONINDEX: iIcon gets the index of the file's kind in the system image list - a
// folder, a program (".exe"), a shortcut by its target's kind, a document by its class (a web
// page, a cabinet, any other document with an open command) - or SHELL_ICON_NONE for a damaged
// shortcut or a document no program opens. With SHGFI_ICON (and SHGFI_SMALLICON; large icons are
// the small ones) hIcon gets a new icon of that kind, null for SHELL_ICON_NONE; the caller
// destroys it with DestroyIcon. Answers nonzero, or 0 when the file does not exist, `info` is
// null or `size` too small.
PLATFORM_API DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFO* info, UINT size,
                                     UINT flags);

// Reads a BMP file into a new 32-bit DIB section; null when it is missing or no picture.
PLATFORM_API HBITMAP SHLoadDIBitmap(LPCWSTR path);

// ---- the title bar's OK button ----
#define SHDB_SHOW 0x0001
#define SHDB_HIDE 0x0002
// Shows or hides the OK button in the title bar while the window is in front: it sets or clears
// the window's WS_EX_CAPTIONOKBTN. A tap on the button posts WM_COMMAND with IDOK to the window.
PLATFORM_API BOOL SHDoneButton(HWND window, DWORD state);

// ---- the shell's own taskbar ----
// Told, with the foreground window in wParam, whenever the foreground window, its title or its
// extended style changes.
#define WM_TASKBAR_NOTIFY (WM_USER + 0x3F0)
// Makes a window of the shell the taskbar (null: none).
PLATFORM_API BOOL RegisterTaskBar(HWND window);

// ---- the input panel ----
// SHSipPreference states.
#define SIP_UP 0
#define SIP_DOWN 1
#define SIP_FORCEDOWN 2
#define SIP_UNCHANGED 3
#define SIPF_OFF 0x00000000
#define SIPF_ON 0x00000001
#define SIPF_DOCKED 0x00000002

struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;        // SIPF_ON while the panel is shown
    RECT rcVisibleDesktop; // the work area the panel leaves visible
    RECT rcSipRect;        // the panel itself, above the menu bar
    DWORD dwImDataSize;
    void* pvImData;
};

// Shows (SIP_UP) or hides (SIP_DOWN, SIP_FORCEDOWN) the input panel. Every change posts
// WM_SETTINGCHANGE with SPI_SETSIPINFO to the top-level windows. Smartphones have none: FALSE.
PLATFORM_API BOOL SHSipPreference(HWND window, int state);
// SPI_GETSIPINFO fills a SIPINFO whose cbSize is set; SPI_SETSIPINFO shows or hides the panel by
// its SIPF_ON flag.
PLATFORM_API BOOL SHSipInfo(UINT action, UINT param, PVOID info, UINT win_ini);

// Characters typed without a key press (as the input panel types them): each reaches the window
// in front as WM_CHAR. `window` must be (HWND)-1 (the window in front); `virtual_key` 0.
PLATFORM_API BOOL PostKeybdMessage(HWND window, UINT virtual_key, UINT key_state_flags, UINT count,
                                   const UINT* shift_states, const UINT* characters);
