// A stand-in for the macro recorder in the hand-over tests. The test installs it as
// "Stepcaster.exe" and writes what it is to do into "plan.txt" beside it:
//   save NAME MS   takes the recorder's mutex, waits MS milliseconds, saves an empty macro NAME
//                  (its shortcut and file), writes NAME into the exchange block and sets the end
//                  event, then stays until the stop event is set
//   go NAME        as "save NAME 0", once the event "StubRecorderGo" is set
//   die MS         takes the mutex and ends after MS milliseconds without a word
#include "foundation/exchange_buffer.h"
#include "foundation/file.h"
#include "foundation/path.h"

#include "platform/kernel.h"

#include <sstream>
#include <string>

namespace {

std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string read_plan(const std::u16string& folder) {
    os::File file(os::join_path(folder, u"plan.txt"), os::File::READ);
    std::string plan(256, '\0');
    const int n = file.is_open() ? file.read(plan.data(), int(plan.size())) : 0;
    plan.resize(std::size_t(n > 0 ? n : 0));
    return plan;
}

void touch(const std::u16string& path) {
    os::File file(path, os::File::WRITE);
    file.write("x", 1);
}

} // namespace

int main() {
    WCHAR own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::u16string folder = os::parent_dir(own);
    std::istringstream plan(read_plan(folder));
    std::string verb, name;
    int ms = 0;
    plan >> verb >> name >> ms;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"ZarniStepcasterMutex");
    if (verb == "die") {
        Sleep(DWORD(std::stoi(name)));
        return 0;
    }
    if (verb == "go") {
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, u"StubRecorderGo");
        WaitForSingleObject(go, INFINITE);
    }
    Sleep(DWORD(ms));
    touch(os::join_path(folder, wide(name) + u".zsc"));
    touch(os::join_path(folder, wide(name) + u".lnk"));
    os::ExchangeBuffer block;
    block.open(os::kExchangeName, os::kExchangeSize);
    block.write(wide(name));
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterEndEvent");
    SetEvent(end);
    HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterStopEvent");
    WaitForSingleObject(stop, INFINITE);
    CloseHandle(mutex);
    return 0;
}
