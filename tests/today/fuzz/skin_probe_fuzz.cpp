// Feeds arbitrary bytes to the skin probe as a plain skin or a package: the walk must end, every
// read stays inside the file, and a packaged skin never passes the check.
#include "tests/foundation/fuzz/fuzz_device_root.h"

#include "foundation/file.h"
#include "today/package_reader.h"
#include "today/skin_probe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::ensure_private_device_root();
    (void)ready;
    if (size > 0x100000)
        return 0;
    const std::u16string path = u"\\Temp\\fuzz.skin";
    {
        os::File file(path, os::File::WRITE);
        if (!file.is_open() || file.write(data, int(size)) != int(size))
            std::abort();
    }
    {
        today::PackageReader reader(path);
        std::uint32_t last_start = 0;
        for (int entries = 0; !reader.next_entry().empty(); ++entries) {
            if (entries > 0 && reader.window_start() <= last_start)
                std::abort();
            if (std::uint64_t(reader.window_start()) + std::uint32_t(reader.size()) > size)
                std::abort();
            last_start = reader.window_start();
            std::uint8_t buffer[64];
            reader.seek(reader.size() + 10);
            if (reader.tell() != reader.size() || reader.read(buffer, sizeof buffer) != 0)
                std::abort();
        }
    }
    today::ProbedSkinHeader probed = today::probe_skin_header(path);
    bool passed = today::check_skin_file(path, u"TalkmeshToday_1.0", {240, 320}, false);
    if (passed && (!probed.valid || probed.packaged))
        std::abort();
    return 0;
}
