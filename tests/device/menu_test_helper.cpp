// A program for the menu tests on the device: a white window in the work area with a title,
// reporting on its standard output what reaches it ("command 0x9C40", "hotkey 0x001B1000",
// "key down 0x1B", "popup open", "popup chose 3"). Lines on its standard input steer it:
//   "ok"             the title bar's OK button
//   "bar"            a menu bar from the program's soft-key resource, keys "Done" and "Menu"
//   "bar shell"      the shell's soft-key bar from "tapres.dll", keys "Done" and "Menu"
//   "bar toolbar"    a toolbar bar with the buttons "Record" and "Play"
//   "override back"  the Back key comes as WM_HOTKEY
//   "popup X Y"      a popup menu at X Y: "Alpha" (1), "Beta" (2, greyed), "Gamma" (3)
//   "back"           the shell's navigate-back
//   "quit"
//   menu_test_helper TITLE
#include "tests/device/helper_input.h"

#include "platform/gdi.h"
#include "platform/keys.h"
#include "platform/library.h"
#include "platform/menu.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using device_test::answer_input_lines;
using device_test::forward_input_lines;
using device_test::say;

constexpr UINT kPopupOpen = WM_APP + 2;

HWND g_main = nullptr;
HWND g_bar = nullptr;

std::string hex(unsigned long value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*lX", digits, value);
    return text;
}

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND:
        say("command " + hex(LOWORD(wparam), 4));
        return 0;
    case WM_HOTKEY:
        say("hotkey " + hex(static_cast<unsigned long>(lparam), 8));
        return 0;
    case WM_KEYDOWN:
        say("key down " + hex(wparam, 2));
        return 0;
    case WM_INITMENUPOPUP:
        say("init " + hex(LOWORD(lparam), 4));
        return 0;
    case kPopupOpen:
        say("popup open");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

void set_key(int command, const char16_t* text) {
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_STATE;
    info.fsState = TBSTATE_ENABLED;
    info.pszText = const_cast<LPWSTR>(text);
    SendMessageW(g_bar, TB_SETBUTTONINFO, WPARAM(command), reinterpret_cast<LPARAM>(&info));
}

void make_bar(const std::string& kind) {
    static const MENUBAR_ITEM kItems[] = {{MF_STRING, 40002, u"New"}};
    static const MENUBAR_BUTTON kSoftKeys[] = {
        {I_IMAGENONE, 40000, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, u"", nullptr, 0},
        {I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, u"Menu", kItems,
         1}};
    static const MENUBAR_BUTTON kToolbar[] = {
        {I_IMAGENONE, 100, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"Record", nullptr, 0},
        {I_IMAGENONE, 0, 0, TBSTYLE_SEP, u"", nullptr, 0},
        {I_IMAGENONE, 101, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"Play", nullptr, 0}};
    RegisterMenuBarResource(nullptr, 1117, kSoftKeys, 2);
    RegisterMenuBarResource(nullptr, 117, kToolbar, 3);
    SHMENUBARINFO info{};
    info.cbSize = 36;
    info.hwndParent = g_main;
    HMODULE shell = nullptr;
    if (kind == "shell") {
        shell = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        info.hInstRes = shell;
        info.nToolBarId = 18100;
    } else {
        info.nToolBarId = kind == "toolbar" ? 117 : 1117;
    }
    const BOOL made = SHCreateMenuBar(&info);
    if (shell)
        FreeLibrary(shell);
    if (!made) {
        say("bar failed");
        return;
    }
    g_bar = info.hwndMB;
    if (kind == "shell") {
        set_key(18201, u"Done");
        set_key(18200, u"Menu");
    } else if (kind != "toolbar") {
        set_key(40000, u"Done");
    }
    say("bar made");
}

void popup(int x, int y) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"Alpha");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Beta");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 3, u"Gamma\tG");
    PostMessageW(g_main, kPopupOpen, 0, 0); // handled inside the menu's loop
    const BOOL chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD, x, y, g_main, nullptr);
    DestroyMenu(menu);
    say("popup chose " + std::to_string(chosen));
}

bool on_line(const std::string& line) {
    if (line == "quit")
        return false;
    std::istringstream words(line);
    std::string verb, rest;
    words >> verb;
    std::getline(words >> std::ws, rest);
    if (verb == "ok") {
        SHDoneButton(g_main, SHDB_SHOW);
        say("ok shown");
    } else if (verb == "bar") {
        make_bar(rest);
    } else if (line == "override back") {
        const UINT both = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
        SendMessageW(g_bar, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(both, both));
        say("overridden");
    } else if (verb == "popup") {
        int x = 0, y = 0;
        std::istringstream(rest) >> x >> y;
        popup(x, y);
    } else if (verb == "back") {
        HMODULE shell = LoadLibraryW(u"aygshell.dll");
        auto back = reinterpret_cast<void (*)()>(GetProcAddressW(shell, MAKEINTRESOURCEW(183)));
        if (back)
            back();
        FreeLibrary(shell);
        say(back ? "went back" : "no way back");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: menu_test_helper TITLE\n");
        return 2;
    }
    std::u16string title;
    for (const char* p = argv[1]; *p; ++p)
        title += char16_t(static_cast<unsigned char>(*p));
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = u"MenuTestWindow";
    RegisterClassW(&wc);
    g_main = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_POPUP | WS_VISIBLE,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                             nullptr, nullptr, nullptr);
    if (!g_main)
        return 1;
    SetForegroundWindow(g_main);
    UpdateWindow(g_main);
    forward_input_lines();
    say("ready");
    return answer_input_lines(on_line);
}
