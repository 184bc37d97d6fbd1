// A program for the window tests across processes. Each verb plays one process and reports on
// its standard output, one line at a time; lines on its standard input steer it.
//   start NAME [WORDS...]   a program start with the single-instance hand-over; when alone it
//                           makes its window of the application's class and prints what reaches
//                           it. Input: "release" (the start-up mutex), "hang", "quit".
//   window CLASS [TITLE]    a top-level window of CLASS that serves the test messages.
//   dialog NAME             a top-level "Dialog" window titled NAME.
//   owned NAME              a top-level window of another class owning a popup, and holding a
//                           child, both of the application's class.
//   sender CLASS            finds a window of CLASS and sends to it on request (input below);
//                           "program" names the handheld program of the window's process.
//   ping MINE OTHER COUNT   a window of class MINE; on "go" sends COUNT messages to OTHER, each
//                           of which sends back to this process before it answers.
//   many CLASS COUNT        makes top-level windows of CLASS until COUNT or a refusal, says
//                           "made N" (and "refused ERROR"), then on "again" destroys one and
//                           makes another: "made again" or "refused ERROR".
#include "foundation/application.h"

#include "tests/device/helper_input.h"

#include "platform/kernel.h"
#include "platform/window.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using device_test::forward_input_lines;
using device_test::kInputLine;
using device_test::say;

constexpr UINT kAsk = WM_USER + 1;     // answered with a send back to the asker, plus one
constexpr UINT kDouble = WM_USER + 2;  // answered with wParam times two
constexpr UINT kCounted = WM_USER + 3; // posted with 0, 1, 2, ...

std::u16string wide(const std::string& text) {
    std::u16string out;
    for (char c : text)
        out += char16_t(static_cast<unsigned char>(c));
    return out;
}

std::string narrow(const char16_t* text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += text[i] < 0x80 ? char(text[i]) : '?';
    return out;
}

HWND g_peer = nullptr;
std::u16string g_peer_class;
WPARAM g_next_counted = 0;
bool g_in_order = true;

WPARAM g_expected = 0;
bool g_reporting = false;

void report_counted() {
    say(std::string(g_in_order ? "in order " : "out of order ") + std::to_string(g_next_counted));
}

HWND peer() {
    if (!g_peer || !IsWindow(g_peer))
        g_peer = FindWindowW(g_peer_class.c_str(), nullptr);
    return g_peer;
}

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        say("received " + std::to_string(data->dwData) + " " +
            narrow(static_cast<const char16_t*>(data->lpData), data->cbData / 2));
        return 1;
    }
    case kAsk: {
        // Sends back to the asking process while the asker waits on this process.
        HWND asker = reinterpret_cast<HWND>(lparam);
        LRESULT doubled = SendMessageW(asker, kDouble, wparam, 0);
        return doubled + 1;
    }
    case kDouble:
        return LRESULT(wparam * 2);
    case kCounted:
        if (wparam != g_next_counted)
            g_in_order = false;
        if (++g_next_counted == g_expected)
            report_counted();
        return 0;
    case WM_ACTIVATE:
        // Only changes made by others: a window shown at the start activates itself.
        if (g_reporting)
            say(LOWORD(wparam) == WA_INACTIVE ? "deactivated" : "activated");
        return 0;
    case WM_CLOSE:
        say("closed");
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

bool register_class(const std::u16string& name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = name.c_str();
    return RegisterClassW(&wc) != 0;
}

HWND make_window(const std::u16string& cls, const std::u16string& title, DWORD style = WS_POPUP,
                 HWND parent = nullptr) {
    const bool own_class = register_class(cls);
    HWND window = CreateWindowExW(0, cls.c_str(), title.c_str(), style | WS_VISIBLE, 0, 0, 100, 100,
                                  parent, nullptr, nullptr, nullptr);
    // A class the system already has (such as "Dialog") keeps its name, and the window still
    // reports as the others do.
    if (window && !own_class &&
        GetWindowLongW(window, GWL_WNDPROC) != reinterpret_cast<LONG_PTR>(window_proc))
        SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc));
    return window;
}

[[noreturn]] void hang() {
    say("hanging");
    for (;;)
        pause();
}

// The message loop; `on_line` answers input lines, false ends the loop.
template <class OnLine>
int run(OnLine on_line) {
    g_reporting = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kInputLine) {
            std::string* line = reinterpret_cast<std::string*>(msg.lParam);
            bool go_on = on_line(*line);
            delete line;
            if (!go_on)
                break;
            continue;
        }
        DispatchMessageW(&msg);
    }
    return 0;
}

bool common_line(const std::string& line) {
    if (line == "quit")
        return false;
    if (line == "hang")
        hang();
    if (line.rfind("expect ", 0) == 0) {
        // Reports once that many counted posts came (at once when they already did).
        g_expected = WPARAM(std::stoul(line.substr(7)));
        if (g_next_counted >= g_expected)
            report_counted();
    }
    return true;
}

int verb_start(const std::string& name, const std::string& command_line) {
    os::Application app(nullptr, wide(name));
    if (os::Application::show_running_instance_open_bracket(wide(command_line), wide(name))) {
        say("handed over");
        return 0;
    }
    HWND window = make_window(app.window_class_name(), wide(name));
    say(window ? "alone" : "no window");
    forward_input_lines();
    return run([&](const std::string& line) {
        if (line == "release") {
            os::Application::release_instance_mutex();
            say("released");
            return true;
        }
        return common_line(line);
    });
}

int verb_window(const std::string& cls, const std::string& title) {
    HWND window = make_window(wide(cls), wide(title));
    say(window ? "ready" : "no window");
    forward_input_lines();
    return run([&](const std::string& line) {
        if (line == "minimize") {
            ShowWindow(window, SW_MINIMIZE);
            say("minimized");
            return true;
        }
        return common_line(line);
    });
}

int verb_owned(const std::string& name) {
    const std::u16string app_class = u"TegumarClass_" + wide(name);
    HWND owner = make_window(u"Owner", wide(name));
    HWND popup = make_window(app_class, wide(name), WS_POPUP, owner);
    HWND child = make_window(app_class, wide(name), WS_CHILD, owner);
    say(owner && popup && child ? "ready" : "no window");
    forward_input_lines();
    return run(common_line);
}

std::string outcome(bool ok, LRESULT result) {
    return ok ? "ok " + std::to_string(result) : "failed " + std::to_string(GetLastError());
}

int verb_sender(const std::string& cls) {
    g_peer_class = wide(cls);
    say(peer() ? "found" : "not found");
    forward_input_lines();
    return run([](const std::string& line) {
        DWORD_PTR result = 0;
        if (line.rfind("send ", 0) == 0) {
            UINT message = UINT(std::stoul(line.substr(5)));
            bool ok = SendMessageTimeoutW(g_peer, message, 21, 0, SMTO_NORMAL, 2000, &result);
            say(outcome(ok, LRESULT(result)));
        } else if (line.rfind("copy", 0) == 0) {
            std::u16string text = line.size() > 5 ? wide(line.substr(5)) : std::u16string();
            COPYDATASTRUCT data{7, DWORD(text.size() * 2), text.data()};
            bool ok = SendMessageTimeoutW(g_peer, WM_COPYDATA, 0, LPARAM(&data), SMTO_NORMAL, 2000,
                                          &result);
            say(outcome(ok, LRESULT(result)));
        } else if (line == "too-big") {
            std::vector<char> bytes(64 * 1024 + 1, 'x');
            COPYDATASTRUCT data{0, DWORD(bytes.size()), bytes.data()};
            bool ok = SendMessageTimeoutW(g_peer, WM_COPYDATA, 0, LPARAM(&data), SMTO_NORMAL, 2000,
                                          &result);
            say(outcome(ok, LRESULT(result)));
        } else if (line == "pointer") {
            bool ok = SendMessageTimeoutW(g_peer, WM_SETTEXT, 0, LPARAM(u"text"), SMTO_NORMAL, 2000,
                                          &result);
            say(outcome(ok, LRESULT(result)));
        } else if (line.rfind("post ", 0) == 0) {
            int count = std::stoi(line.substr(5));
            bool ok = true;
            for (int i = 0; i < count; ++i)
                ok = ok && PostMessageW(g_peer, kCounted, WPARAM(i), 0);
            ok = ok && PostMessageW(g_peer, WM_SETTEXT, 0, LPARAM(u"x")) == FALSE;
            say(ok ? "posted" : "post failed");
        } else if (line == "foreground") {
            bool ok = SetForegroundWindow(g_peer);
            say(ok && GetForegroundWindow() == g_peer ? "foreground" : "not foreground");
        } else if (line == "program") {
            // The road from a window to the handheld program that shows it.
            DWORD pid = 0;
            GetWindowThreadProcessId(g_peer, &pid);
            HANDLE process = OpenProcess(0, FALSE, pid);
            WCHAR path[260];
            const DWORD n =
                process ? GetModuleFileNameW(reinterpret_cast<HMODULE>(process), path, 260) : 0;
            say(n ? "program " + narrow(path, n) : "failed " + std::to_string(GetLastError()));
            if (process)
                CloseHandle(process);
        } else if (line == "info") {
            WCHAR text[64];
            int n = GetClassNameW(g_peer, text, 64);
            std::string cls_name = narrow(text, std::size_t(n > 0 ? n : 0));
            n = GetWindowTextW(g_peer, text, 64);
            say(cls_name + "|" + narrow(text, std::size_t(n > 0 ? n : 0)) + "|" +
                (IsWindowVisible(g_peer) ? "visible" : "hidden") + "|" +
                (GetParent(g_peer) ? "parent" : "no parent"));
        } else {
            return common_line(line);
        }
        return true;
    });
}

int verb_ping(const std::string& mine, const std::string& other, int count) {
    g_peer_class = wide(other);
    HWND window = make_window(wide(mine), wide(mine));
    say(window ? "ready" : "no window");
    forward_input_lines();
    return run([window, count](const std::string& line) {
        if (line != "go")
            return common_line(line);
        long total = 0;
        bool ok = peer() != nullptr;
        for (int i = 1; ok && i <= count; ++i) {
            DWORD_PTR result = 0;
            ok = SendMessageTimeoutW(peer(), kAsk, WPARAM(i), LPARAM(window), SMTO_NORMAL, INFINITE,
                                     &result);
            total += long(result);
        }
        say(ok ? "done " + std::to_string(total) : "failed " + std::to_string(GetLastError()));
        return true;
    });
}

int verb_many(const std::string& cls, int count) {
    std::vector<HWND> made;
    for (int i = 0; i < count; ++i) {
        HWND w = make_window(wide(cls), wide(cls + std::to_string(i)));
        if (!w)
            break;
        made.push_back(w);
    }
    say("made " + std::to_string(made.size()));
    if (int(made.size()) < count)
        say("refused " + std::to_string(GetLastError()));
    forward_input_lines();
    return run([&made, cls](const std::string& line) {
        if (line != "again")
            return common_line(line);
        if (!made.empty()) {
            DestroyWindow(made.back());
            made.pop_back();
        }
        HWND w = make_window(wide(cls), wide(cls + "again"));
        say(w ? "made again" : "refused " + std::to_string(GetLastError()));
        if (w)
            made.push_back(w);
        return true;
    });
}

int usage() {
    std::fprintf(stderr, "usage: window_test_helper start NAME [WORDS...] | window CLASS [TITLE]"
                         " | dialog NAME | owned NAME | sender CLASS | ping MINE OTHER COUNT"
                         " | many CLASS COUNT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    const std::string& verb = args[0];
    if (verb == "start") {
        std::string line;
        for (std::size_t i = 2; i < args.size(); ++i)
            line += (i > 2 ? " " : "") + args[i];
        return verb_start(args[1], line);
    }
    if (verb == "window")
        return verb_window(args[1], args.size() > 2 ? args[2] : args[1]);
    if (verb == "dialog")
        return verb_window("Dialog", args[1]);
    if (verb == "owned")
        return verb_owned(args[1]);
    if (verb == "sender")
        return verb_sender(args[1]);
    if (verb == "ping" && args.size() == 4)
        return verb_ping(args[1], args[2], std::stoi(args[3]));
    if (verb == "many" && args.size() == 3)
        return verb_many(args[1], std::stoi(args[2]));
    return usage();
}
