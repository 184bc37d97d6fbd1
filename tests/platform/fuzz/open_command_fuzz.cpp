// Feeds arbitrary open commands of document classes (registry text anyone may write) to the
// shell's command filling: it never fails on them, and what it accepts names a program.
#include "platform/src/shell/associations.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string command(size / 2, u'\0');
    if (!command.empty())
        std::memcpy(command.data(), data, command.size() * 2);
    const auto filled =
        platform::fill_open_command(command, u"\\My Documents\\a %1 b.htm", u"%* %1");
    if (filled && filled->program.empty())
        std::abort();
    return 0;
}
