// The host side of the handheld's program entry: a program is started with its command line as
// its one argument (see the platform's program start); the line is handed to WinMain whole.
#include "platform/program_entry.h"

#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/window.h"

#include <cstring>
#include <string>

namespace {

std::u16string widen(const char* text) {
    const int length = int(std::strlen(text));
    if (length == 0)
        return std::u16string();
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    if (units <= 0)
        return std::u16string();
    std::u16string wide(std::size_t(units), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), units);
    return wide;
}

// A running program's file is in use on the handheld, as a loaded library's is: it stays open,
// denying writers and deletion, until the program ends.
void hold_own_file() {
    WCHAR path[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0 || path[MAX_PATH - 1] != 0)
        return;
    CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // Started by hand from a host shell the line may come in pieces: they are joined with one
    // blank, as the handheld would have passed them.
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += u' ';
        line += widen(argv[i] ? argv[i] : "");
    }
    hold_own_file();
    return WinMain(GetModuleHandleW(nullptr), nullptr, line.data(), SW_SHOW);
}
