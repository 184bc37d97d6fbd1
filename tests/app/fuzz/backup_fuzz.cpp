// Feeds arbitrary bytes to a restore as a backup file: what it stages must be only files a
// restore may bring in, directly in the staging folder, and a damaged archive stages nothing.
#include "app/document/backup.h"

#include "tests/foundation/fuzz/fuzz_device_root.h"

#include "foundation/archive_reader.h"
#include "foundation/file.h"
#include "foundation/file_walk.h"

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
    bool damaged = false;
    {
        os::ArchiveReader reader(u"\\Temp\\fuzz.vcb");
        while (reader.next_entry()) {
        }
        damaged = reader.damaged();
    }
    const std::u16string staging = u"\\Temp\\fuzz_stage";
    if (stage_backup(u"\\Temp\\fuzz.vcb", staging)) {
        if (damaged)
            std::abort();
        for (const std::u16string& name : folder_files(staging))
            if (!is_restorable_file(name))
                std::abort();
        os::FileCollector folders(os::FileCollector::DIRECTORIES);
        os::walk_directory(folders, staging, u"*", u"*", false);
        if (!folders.result().empty())
            std::abort();
    }
    remove_folder(staging);
    return 0;
}
