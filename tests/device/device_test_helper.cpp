// A second program for the device tests: it takes named objects in its own process and reports
// on its standard output, one line at a time.
#include "foundation/named_mutex_lock.h"

#include "platform/clipboard.h"
#include "platform/kernel.h"
#include "platform/mapping.h"
#include "platform/touch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::u16string wide(const char* text) {
    std::u16string out;
    while (*text)
        out += char16_t(static_cast<unsigned char>(*text++));
    return out;
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

[[noreturn]] void wait_forever() {
    for (;;)
        pause();
}

// The exchange block's layout: a u32 byte count, then UTF-16 text.
void write_block(void* view, const std::u16string& text) {
    std::uint32_t bytes = std::uint32_t(text.size() * 2);
    std::memcpy(view, &bytes, 4);
    std::memcpy(static_cast<char*>(view) + 4, text.data(), bytes);
}

std::string read_block(const void* view) {
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, view, 4);
    std::string out;
    const auto* units = reinterpret_cast<const char16_t*>(static_cast<const char*>(view) + 4);
    for (std::uint32_t i = 0; i < bytes / 2 && i < 256; ++i)
        out += char(units[i]);
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: device_test_helper hold-mutex NAME | hold-event NAME |\n"
                         "  write-shared NAME TEXT | rendezvous MINE OTHER | lock NAME |\n"
                         "  copy TEXT | hold-clipboard - | mouse-flood X Y COUNT |\n"
                         "  mouse-presses X Y COUNT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string verb = argv[1];
    const std::u16string name = wide(argv[2]);

    if (verb == "hold-mutex") {
        // Held until the test kills this process.
        if (!CreateMutexW(nullptr, TRUE, name.c_str()) || GetLastError() == ERROR_ALREADY_EXISTS)
            return 1;
        say("held");
        wait_forever();
    }
    if (verb == "mouse-presses" && argc == 5) {
        // COUNT presses and releases at X Y: input that no queue can fold into less.
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), count = std::atoi(argv[4]);
        if (!CreateEventW(nullptr, TRUE, FALSE, u"Flooding"))
            return 1;
        const DWORD dx = DWORD((x * 65536 + 32768) / 240), dy = DWORD((y * 65536 + 32768) / 320);
        for (int i = 0; i < count; ++i) {
            mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN, dx, dy, 0, 0);
            mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP, dx, dy, 0, 0);
        }
        if (!CreateEventW(nullptr, TRUE, FALSE, u"Flooded"))
            return 1;
        say("flooded");
        return 0;
    }
    if (verb == "mouse-flood" && argc == 5) {
        // The stylus goes down at X Y (NAME), moves COUNT times a pixel to and fro, ends two
        // pixels right and comes up there: a flood of injected input, as a runaway replay gives.
        const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), count = std::atoi(argv[4]);
        const auto at_x = [](int px) { return DWORD((px * 65536 + 32768) / 240); };
        const DWORD dy = DWORD((y * 65536 + 32768) / 320);
        // A handle keeps the connection for all the posts.
        if (!CreateEventW(nullptr, TRUE, FALSE, u"Flooding"))
            return 1;
        mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN, at_x(x), dy, 0, 0);
        for (int i = 0; i < count; ++i)
            mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, at_x(x + i % 2), dy, 0, 0);
        mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, at_x(x + 2), dy, 0, 0);
        mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP, at_x(x + 2), dy, 0, 0);
        // A request after the posts: the device has taken them all once it answers.
        if (!CreateEventW(nullptr, TRUE, FALSE, u"Flooded"))
            return 1;
        say("flooded");
        return 0;
    }
    if (verb == "hold-event") {
        if (!CreateEventW(nullptr, TRUE, FALSE, name.c_str()))
            return 1;
        say("connected");
        wait_forever();
    }
    if (verb == "write-shared" && argc == 4) {
        HANDLE mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, name.c_str());
        void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
        HANDLE read = CreateEventW(nullptr, FALSE, FALSE, (name + u".read").c_str());
        if (!view || !read)
            return 1;
        CloseHandle(mapping); // the view keeps the block
        write_block(view, wide(argv[3]));
        say("written");
        if (WaitForSingleObject(read, 60000) != WAIT_OBJECT_0)
            return 1;
        std::printf("reply=%s\n", read_block(view).c_str());
        UnmapViewOfFile(view);
        CloseHandle(read);
        return 0;
    }
    if (verb == "rendezvous" && argc == 4) {
        // The other may have opened this one's name first: set it rather than create it set.
        HANDLE mine = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        HANDLE other = CreateEventW(nullptr, TRUE, FALSE, wide(argv[3]).c_str());
        if (!mine || !other || !SetEvent(mine))
            return 1;
        // Stays until killed, so the other always finds this one's event.
        say(WaitForSingleObject(other, 60000) == WAIT_OBJECT_0 ? "met" : "alone");
        wait_forever();
    }
    if (verb == "lock") {
        // Held until the test sets the event NAME.release.
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (name + u".release").c_str());
        if (!release)
            return 1;
        {
            os::NamedMutexLock lock(name.c_str());
            say("locked");
            if (WaitForSingleObject(release, 60000) != WAIT_OBJECT_0)
                return 1;
        }
        say("released");
        CloseHandle(release);
        return 0;
    }
    if (verb == "copy") {
        // The text and its terminating zero, as an edit copies.
        const UINT bytes = UINT((name.size() + 1) * 2);
        HLOCAL block =
            OpenClipboard(nullptr) && EmptyClipboard() ? LocalAlloc(LMEM_MOVEABLE, bytes) : nullptr;
        if (!block)
            return 1;
        std::memcpy(block, name.c_str(), bytes);
        const bool taken = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!CloseClipboard() || !taken)
            return 1;
        say("copied");
        return 0;
    }
    if (verb == "hold-clipboard") {
        // Held open until the test kills this process.
        if (!OpenClipboard(nullptr))
            return 1;
        say("held");
        wait_forever();
    }
    return usage();
}
