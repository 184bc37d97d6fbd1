#pragma once
// The helper programs of the device tests: their standard input as thread messages, answered in
// their message loop, and their reports on standard output, a line each.
#include "platform/kernel.h"
#include "platform/window.h"

#include <cstdio>
#include <string>
#include <thread>

namespace device_test {

// A line of input, as a thread message whose lParam is a `std::string*` the receiver deletes.
constexpr UINT kInputLine = WM_APP + 1;

inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Lines of standard input go to the calling thread as kInputLine messages; end of input is
// "quit". The thread gets its queue first, since a post to a thread without one is lost.
inline void forward_input_lines() {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    DWORD thread = GetCurrentThreadId();
    std::thread([thread] {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            PostThreadMessageW(thread, kInputLine, 0,
                               reinterpret_cast<LPARAM>(new std::string(line)));
        }
        PostThreadMessageW(thread, kInputLine, 0,
                           reinterpret_cast<LPARAM>(new std::string("quit")));
    }).detach();
}

// The message loop of a helper's main thread: input lines go to `on_line` until it answers false,
// other messages are translated and dispatched. The program's exit code.
template <class OnLine>
int answer_input_lines(OnLine on_line) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kInputLine) {
            auto* line = reinterpret_cast<std::string*>(msg.lParam);
            const bool go_on = on_line(*line);
            delete line;
            if (!go_on)
                break;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

} // namespace device_test
