// Feeds arbitrary bytes to the backup archive reader as an archive file. A walk that ends
// cleanly must have covered the file exactly, and a damaged archive must never extract as a
// success.
#include "foundation/archive_reader.h"
#include "foundation/file.h"
#include "tests/foundation/fuzz/fuzz_device_root.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_support::ensure_private_device_root();
    (void)ready;
    if (size > 0x100000)
        return 0;
    {
        os::File file(u"\\Temp\\fuzz.vcb", os::File::WRITE);
        if (!file.is_open() || file.write(data, int(size)) != int(size))
            std::abort();
    }
    os::ArchiveReader reader(u"\\Temp\\fuzz.vcb");
    std::uint64_t covered = 0;
    while (reader.next_entry()) {
        covered += 8 + 2 * reader.entry_name().size() + reader.entry_size();
        if (covered > size)
            std::abort();
    }
    const bool clean = !reader.damaged();
    if (clean && covered != size)
        std::abort();
    if (reader.contains(u"VOICE_COMMAND_BACKUP_VERSION")) {
        std::uint32_t version = 0;
        reader.read_u32(version);
        std::u16string text;
        reader.read_chars(int(version & 0xFFFF), text);
    }
    if (reader.extract_folder(u"\\Temp\\fuzz_out", u"commands") && !clean)
        std::abort();
    if (reader.extract_folder(u"\\Temp\\fuzz_out", u"") && !clean)
        std::abort();
    return 0;
}
