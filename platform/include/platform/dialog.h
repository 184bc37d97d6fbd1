#pragma once
// Message boxes, dialogs from in-memory templates, and the system window classes "STATIC" and
// "BUTTON". All of them are drawn in the calling process with the platform's default font.
//
// A message box or a dialog runs a modal loop of its own on the calling thread: its owner's
// top-level window is disabled while it runs and enabled again after. A WM_QUIT (or another
// modal loop's end message) taken by that loop ends it and is posted again afterwards, so the
// loops outside end in turn.
//
// Dialog units: one unit is one pixel at 96 dpi, scaled by dpi / 96 (two pixels at 192 dpi), in
// both directions, so a template laid out for a 240-pixel-wide screen fills one. A dialog's x and
// y are screen coordinates; its items' are the dialog's client coordinates.
#include "platform/window.h"

using INT_PTR = std::intptr_t;

// ---- message boxes ----
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNO 0x00000004u
#define MB_TYPEMASK 0x0000000Fu
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDYES 6
#define IDNO 7

// The longest text a box shows; a longer one is refused.
#define MESSAGEBOX_MAX_TEXT 4096

// Shows a box with the caption in the title bar and the text over its buttons, and returns the
// button chosen: IDOK, IDCANCEL, IDYES or IDNO; 0 (with a last error) when no box could be shown
// (an owner that is not a window, an empty or over-long text, an unknown type). A null owner
// gives a box without owner; a null caption the caption "Error".
//
// Layout (all sizes at 96 dpi, scaled by dpi / 96): the box spans the work area's width and sits
// on its bottom edge. Its buttons, 64 x 24, are child windows of class "BUTTON" with the answers'
// ids, in the order OK, Cancel / Yes, No, centred in a row whose bottom lies 8 pixels above the
// box's bottom, 8 pixels apart. Keys: Enter presses the button with the focus (the first when the
// box opens), Left, Right and Tab move the focus, Back (Escape) answers Cancel, No or OK; the
// left and right soft keys press the first and second button. The title bar's OK button
// answers IDOK in a box that has an OK button. A box ended by WM_QUIT answers as Back does.
PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- dialog templates ----
#define DS_SETFONT 0x40L

// Packed on 2-byte boundaries, as in a template in memory.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// A template is the DLGTEMPLATE, then three UTF-16 fields each either 0x0000 (none), 0xFFFF and a
// number, or a text ending with 0x0000: the menu, the class and (text only) the title; with
// DS_SETFONT a point size (WORD) and a face name follow. Then each item, starting on a 4-byte
// boundary from the template's start: the DLGITEMTEMPLATE, its class (0xFFFF and 0x0080 for
// "BUTTON", 0x0082 for "STATIC", or a class name), its text (or 0xFFFF and a number), and a WORD
// count of creation bytes followed by those bytes. Menus and custom dialog classes are not
// supported. The font is read and not used: controls draw with the platform's default font.
//
// Since a template in memory comes without its size, every count and text is bounded: at most
// DIALOG_MAX_ITEMS items, texts of at most DIALOG_MAX_TEXT characters, DIALOG_MAX_TEMPLATE bytes
// in all. A template beyond them fails.
#define DIALOG_MAX_ITEMS 255
#define DIALOG_MAX_TEXT 1024
#define DIALOG_MAX_TEMPLATE 65536

#define WM_INITDIALOG 0x0110
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Creates the dialog and its items, sends WM_INITDIALOG (lParam = `init`; the focus goes to the
// first tab-stop item unless the procedure returns FALSE), shows it (activated unless its extended
// style has WS_EX_NOACTIVATE) and runs its modal loop until EndDialog. Returns EndDialog's result,
// 0 when a WM_QUIT ended the loop, -1 (with a log line) when the template was refused, an item's
// class is unknown, or the owner is not a window. The procedure returns TRUE for a message it
// handled; what it leaves goes to the dialog's default handling: Enter sends WM_COMMAND IDOK,
// Back (Escape) WM_COMMAND IDCANCEL, Tab moves the focus among WS_TABSTOP items, the title bar's
// OK button gives WM_COMMAND IDOK, and WM_CLOSE gives WM_COMMAND IDCANCEL.
PLATFORM_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template,
                                             HWND owner, DLGPROC procedure, LPARAM init);
// Ends the dialog's loop with `result` once the current message is handled; the dialog is
// destroyed before DialogBoxIndirectParamW returns.
PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result);
// The child window with the id, else null.
PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
// Copies the item's text, cut to fit, and returns its length (0 with a last error when there is
// no such item).
PLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
PLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);

// ---- the shell's dialog setup ----
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
using PSHINITDLGINFO = SHINITDLGINFO*;

// SHIDIF_DONEBUTTON shows the title bar's OK button (Done) for the dialog; SHIDIF_SIZEDLG sizes
// it to the work area above the input panel, SHIDIF_SIZEDLGFULLSCREEN and
// SHIDIF_FULLSCREENNOMENUBAR to the whole work area; SHIDIF_SIPDOWN puts the input panel down.
PLATFORM_API BOOL SHInitDialog(PSHINITDLGINFO info);

// ---- system window classes ----
// "STATIC": shows its text. "BUTTON": a push button that sends WM_COMMAND (BN_CLICKED, its id)
// to its parent when tapped, or when Space is pressed while it has the focus.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_NOPREFIX 0x00000080L

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BN_CLICKED 0

// "EDIT": one line of text with a caret and a selection, typed into, erased with Backspace and
// Del, moved through with Left, Right, Home and End (Shift selects); it sends WM_COMMAND with
// EN_CHANGE after every change of its text (WM_SETTEXT too), EN_SETFOCUS and EN_KILLFOCUS to its
// parent. Indexes count UTF-16 units, but a surrogate pair is never split.
#define ES_AUTOHSCROLL 0x00000080L
#define EM_GETSEL 0x00B0      // MAKELONG(start, end); wParam and lParam, when not null, get both
#define EM_SETSEL 0x00B1      // wParam: anchor (-1 removes the selection); lParam: caret (-1: end)
#define EM_SETREADONLY 0x00CF // wParam: TRUE refuses changes by the user
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
