// A program for the screen tests: one top-level window filled with a colour, optionally with a
// child window over its lower half in the opposite colour, reporting on its standard output the
// input that reaches them ("main pen down 10 20", "child key down 0x41", "child char 0x61") and
// changes of the screen ("setting 0x3002 320x240") and commands ("main command 0x01"). Lines on
// its standard input steer it: "capture" (the main window takes the pen), "colour RRGGBB"
// (repaint), "ok show|hide" (the title bar's OK button), "title TEXT", "hang" (its window thread
// stops taking messages), "wait NAME" (its window thread waits for the named event, outside its
// message loop), "quit". Words after the colour: "child" (a child window over the lower
// half), "topmost" and "noactivate" (the main window's extended styles), "pause-at-join" (says
// "joined" once the device has taken its hello and waits for a line before making its windows).
//   screen_test_helper X Y WIDTH HEIGHT RRGGBB [child] [topmost] [noactivate] [pause-at-join]
#include "tests/device/helper_input.h"

#include "platform/gdi.h"
#include "platform/imm.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "platform/window_test_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using device_test::answer_input_lines;
using device_test::forward_input_lines;
using device_test::say;

HWND g_main = nullptr;
HWND g_child = nullptr;
COLORREF g_colour = 0;

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

COLORREF colour_of(const std::string& rrggbb) {
    const unsigned long v = std::strtoul(rrggbb.c_str(), nullptr, 16);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string name_of(HWND hwnd) {
    return hwnd == g_child ? "child" : "main";
}

void paint(HWND hwnd, COLORREF colour) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
}

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
    switch (message) {
    case WM_PAINT:
        paint(hwnd, hwnd == g_child ? (~g_colour & 0xFFFFFF) : g_colour);
        return 0;
    case WM_LBUTTONDOWN:
        if (hwnd == g_child)
            SetFocus(hwnd);
        say(name_of(hwnd) + " pen down " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    case WM_MOUSEMOVE:
        say(name_of(hwnd) + " pen move " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    case WM_LBUTTONUP:
        say(name_of(hwnd) + " pen up " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        say(name_of(hwnd) + (message == WM_KEYDOWN ? " key down " : " key up ") +
            hex(unsigned(wparam)));
        return 0;
    case WM_CHAR:
        say(name_of(hwnd) + " char " + hex(unsigned(wparam)));
        return 0;
    case WM_IME_COMPOSITION: {
        // Read as the forms read it: the size first, then the text.
        HIMC context = ImmGetContext(hwnd);
        const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        std::u16string text(std::size_t(bytes > 0 ? bytes / 2 : 0), u'\0');
        ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), DWORD(bytes));
        ImmReleaseContext(hwnd, context);
        std::string shown;
        for (char16_t c : text)
            shown += c < 0x80 ? char(c) : '?';
        say(name_of(hwnd) + " composition " + shown);
        // Left to the default, which makes no characters of it.
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    case WM_COMMAND:
        say(name_of(hwnd) + " command " + hex(unsigned(wparam)));
        return 0;
    case WM_SETTINGCHANGE:
        say("setting " + hex(unsigned(wparam)) + " " +
            std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
            std::to_string(GetSystemMetrics(SM_CYSCREEN)));
        return 0;
    case WM_DESTROY:
        if (hwnd == g_main)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

// False ends the program.
bool on_line(const std::string& line) {
    if (line == "quit")
        return false;
    if (line == "hang") {
        say("hanging");
        for (;;)
            pause();
    }
    if (line.rfind("wait ", 0) == 0) {
        std::u16string name;
        for (char c : line.substr(5))
            name += char16_t(static_cast<unsigned char>(c));
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        say("waiting");
        WaitForSingleObject(event, INFINITE);
        CloseHandle(event);
        say("waited");
    } else if (line == "ok show" || line == "ok hide") {
        SHDoneButton(g_main, line == "ok show" ? SHDB_SHOW : SHDB_HIDE);
        say("ok changed");
    } else if (line.rfind("title ", 0) == 0) {
        std::u16string text;
        for (char c : line.substr(6))
            text += char16_t(static_cast<unsigned char>(c));
        SetWindowTextW(g_main, text.c_str());
        say("titled");
    } else if (line == "capture") {
        SetCapture(g_main);
        say("captured");
    } else if (line.rfind("colour ", 0) == 0) {
        g_colour = colour_of(line.substr(7));
        InvalidateRect(g_main, nullptr, TRUE);
        if (g_child)
            InvalidateRect(g_child, nullptr, TRUE);
        say("recoloured");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: screen_test_helper X Y WIDTH HEIGHT RRGGBB [child]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    g_colour = colour_of(argv[5]);
    for (int i = 6; i < argc; ++i)
        if (std::string(argv[i]) == "pause-at-join")
            PlatformTest_AfterWindowHello([] {
                say("joined");
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    std::exit(1);
            });
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = u"ScreenTestWindow";
    RegisterClassW(&wc);
    bool child = false;
    DWORD ex_style = 0;
    for (int i = 6; i < argc; ++i) {
        const std::string word = argv[i];
        child = child || word == "child";
        if (word == "topmost")
            ex_style |= WS_EX_TOPMOST;
        if (word == "noactivate")
            ex_style |= WS_EX_NOACTIVATE;
    }
    g_main = CreateWindowExW(ex_style, wc.lpszClassName, u"screen test", WS_POPUP | WS_VISIBLE, x,
                             y, width, height, nullptr, nullptr, nullptr, nullptr);
    if (child)
        g_child = CreateWindowExW(0, wc.lpszClassName, u"", WS_CHILD | WS_VISIBLE, 0, height / 2,
                                  width, height - height / 2, g_main, nullptr, nullptr, nullptr);
    if (!g_main)
        return 1;
    if (!(ex_style & WS_EX_NOACTIVATE))
        SetForegroundWindow(g_main);
    UpdateWindow(g_main);
    forward_input_lines();
    say("ready");
    return answer_input_lines(on_line);
}
