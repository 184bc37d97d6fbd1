// A program for the box and dialog tests on the device: a window titled "Notes" over the work
// area, then one message box or one dialog over it; it reports "ready" before and the answer
// after ("answer 6", "dialog 1"), then ends.
//   box_test_helper box ok|okcancel|yesno
//   box_test_helper dialog
//   box_test_helper open|save        a file dialog over My Documents ("file <path>" or
//                                    "file cancel")
#include "tests/device/helper_input.h"

#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/shell.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using device_test::say;

// BeginPaint and EndPaint mark the window as painted; without them WM_PAINT would keep coming
// back.
LRESULT notes_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(RGB(0xE4, 0xEA, 0xF2));
        FillRect(dc, &client, brush);
        // The brush belongs to this procedure and is made anew for each paint, so it has to be
        // deleted each time.
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The name dialog of the macro recorder, with a label in place of its edit field.
std::vector<BYTE> name_template() {
    // The template is laid out by hand in the binary form that DialogBoxIndirectParamW reads:
    // 16-bit words, low byte first, with strings in line. The header comes first, then the items
    // in order.
    std::vector<BYTE> b;
    auto word = [&](WORD v) {
        b.push_back(BYTE(v & 0xFF));
        b.push_back(BYTE(v >> 8));
    };
    auto dword = [&](DWORD v) {
        word(WORD(v & 0xFFFF));
        word(WORD(v >> 16));
    };
    auto text = [&](const std::u16string& t) {
        for (char16_t c : t)
            word(WORD(c));
        word(0);
    };
    auto item = [&](WORD atom, const std::u16string& t, WORD id, DWORD style, short x, short y,
                    short cx, short cy) {
        // Each item must begin on a multiple of 4 bytes. The strings before it have any length, so
        // the gap is filled with zeros; offsets count from the start of b.
        while (b.size() % 4)
            b.push_back(0);
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (short v : {x, y, cx, cy})
            word(WORD(v));
        word(id);
        // 0xFFFF says that the class is given by the number after it and not by a name.
        word(0xFFFF);
        word(atom);
        text(t);
        word(0);
    };
    dword(WS_VISIBLE);
    dword(0);
    // The number of items, which has to equal the number of item() calls below.
    word(3);
    for (short v : {0, 0, 240, 200})
        word(WORD(v));
    // Two zero words for no menu and the standard dialog class; the title follows them.
    word(0);
    word(0);
    text(u"Stepcaster 1.6");
    item(0x0082, u"Enter new macros name here:", 0, 0, 20, 20, 200, 20);
    item(0x0082, u"New macros", 1000, 0, 20, 40, 200, 20);
    item(0x0080, u"Cancel", 1001, WS_TABSTOP, 160, 70, 60, 20);
    return b;
}

// Ends with 1 for IDOK and 0 for the template's own button 1001. No item of the template has the
// id IDOK; that command comes from the done button requested through SHInitDialog.
INT_PTR name_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog,
                           SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN};
        SHInitDialog(&info);
        SetForegroundWindow(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == 1001)) {
        EndDialog(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Returns 2 without arguments, 1 if the window cannot be made and 0 once an answer is reported. A
// first argument other than dialog, open or save leads to the message box.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: box_test_helper box ok|okcancel|yesno | dialog\n");
        return 2;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = notes_proc;
    wc.lpszClassName = u"NotesWindow";
    RegisterClassW(&wc);
    HWND notes =
        CreateWindowExW(0, wc.lpszClassName, u"Notes", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!notes)
        return 1;
    SetForegroundWindow(notes);
    // Paints now and not at some later message, so the window is already drawn when the test reads
    // "ready".
    UpdateWindow(notes);
    say("ready");
    const std::string kind = argv[1];
    if (kind == "dialog") {
        // The bytes must stay alive for the whole call below, which returns only when the dialog
        // has ended.
        const std::vector<BYTE> bytes = name_template();
        const INT_PTR result = DialogBoxIndirectParamW(
            nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), notes, name_dialog, 0);
        say("dialog " + std::to_string(result));
        return 0;
    }
    if (kind == "open" || kind == "save") {
        WCHAR file[260] = {};
        OPENFILENAMEW info{};
        info.lStructSize = sizeof info;
        info.hwndOwner = notes;
        // Pairs of label and pattern, each string ended by a zero and the list by one more, which
        // is the literal's own terminator. The index below counts from 1, so 2 selects the voice
        // backups.
        info.lpstrFilter = u"All files\0*.*\0Voice backups\0*.vcb\0";
        info.nFilterIndex = 2;
        info.lpstrFile = file;
        info.nMaxFile = 260;
        info.lpstrTitle = kind == "save" ? u"Backup" : u"Restore";
        info.Flags = OFN_HIDEREADONLY | (kind == "save" ? OFN_OVERWRITEPROMPT : 0);
        info.lpstrDefExt = u"vcb";
        const BOOL chosen = kind == "save" ? GetSaveFileNameW(&info) : GetOpenFileNameW(&info);
        std::string path;
        // Each character is cut to one byte for the report, so an ASCII path comes out unchanged.
        for (const WCHAR* c = file; *c; ++c)
            path += char(*c);
        say(chosen ? "file " + path : "file cancel");
        return 0;
    }
    const std::string type = argc > 2 ? argv[2] : "ok";
    // A missing or unknown type gives the box with OK alone.
    const UINT flags = type == "yesno" ? MB_YESNO : type == "okcancel" ? MB_OKCANCEL : MB_OK;
    const int answer = MessageBoxW(notes, u"This macros name already exists. Overwrite?",
                                   u"Stepcaster 1.6", flags | MB_SETFOREGROUND);
    say("answer " + std::to_string(answer));
    return 0;
}
