#pragma once
// Writes backup archives (the layout is in archive_format.h).
#include "foundation/archive_format.h"
#include "foundation/file.h"

#include <cstdint>
#include <string>

namespace os {

class ArchiveWriter {
public:
    // Creates or truncates the file.
    explicit ArchiveWriter(const std::u16string& path);
    // Finishes a pending entry, then closes the file.
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    bool is_open() { return file_.is_open(); }

    // Finishes the pending entry, then writes the new entry's name and a placeholder for its
    // data length; the data follow with plain writes. False when anything was not written in
    // full, or the name is longer than kArchiveMaxNameChars.
    bool begin_entry(const std::u16string& name);
    bool write_u32(std::uint32_t value);
    // Writes all `count` bytes or reports failure.
    bool write(const void* data, int count);
    // Patches the pending entry's data length; true when nothing is pending.
    bool finish_entry();

    // One entry holding the file's bytes. False, with the archive unchanged, when the source
    // cannot be opened; false when a read or write falls short.
    bool add_file(const std::u16string& source_path, const std::u16string& entry_name);
    // Every file directly in the folder, named folder name + "/" + file name; sub-folders are
    // not added. False at the first file that fails.
    bool add_directory(const std::u16string& folder_path, const std::u16string& archive_folder);

private:
    File file_;
    // Position of the pending entry's data length field; 0 when no entry is pending.
    int pending_ = 0;
};

} // namespace os
