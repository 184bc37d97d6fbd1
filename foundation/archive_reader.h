#pragma once
// Reads backup archives (the layout is in archive_format.h). Every length is checked against
// what remains of the file before it is used, so a damaged archive is refused, never trusted.
#include "foundation/archive_format.h"
#include "foundation/file.h"

#include <cstdint>
#include <string>

namespace os {

class ArchiveReader {
public:
    // Opens the file for reading; there is no current entry yet.
    explicit ArchiveReader(const std::u16string& path);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool is_open() { return file_.is_open(); }

    // Moves to the entry after the current one and leaves the position at its first data byte.
    // False at the end of the archive, and false with damaged() set when the file cannot be read
    // or what follows is not a whole entry; the current entry then stays as it was.
    bool next_entry();
    // True once a walk met a partial or impossible entry (cleared when a walk restarts).
    bool damaged() const { return damaged_; }
    // Goes back to before the first entry, for a new walk.
    void restart();

    const std::u16string& entry_name() const { return name_; }
    std::uint32_t entry_size() const { return data_length_; }

    // Plain reads of the current entry's data; false (out unchanged) when the entry does not
    // hold that many more bytes.
    bool read_u32(std::uint32_t& out);
    bool read_chars(int count, std::u16string& out);

    // Writes the rest of the current entry's data to the file, creating its folders.
    bool extract_entry(const std::u16string& target_path);
    // Extracts every entry whose folder part names `archive_folder` (case-insensitively) into
    // `target_folder`, under the last component of its name. Names that could leave the folder
    // or that the handheld forbids are refused. True only when the walk reached a clean end; a
    // damaged archive or a refused name is found before any file is written.
    bool extract_folder(const std::u16string& target_folder, const std::u16string& archive_folder);
    // Walks from the first entry; true at the first entry named exactly `name`.
    bool contains(const std::u16string& name);

private:
    bool read_exactly(void* buffer, int count);
    // Bytes of the current entry's data from the file position on; negative outside of it.
    std::int64_t left_in_entry();

    File file_;
    std::int64_t file_size_ = 0;
    std::u16string name_;
    std::uint32_t data_length_ = 0;
    std::int64_t data_offset_ = 0;
    bool damaged_ = false;
};

} // namespace os
