/*
 * Walks a backup archive entry by entry and copies entries out to files. next_entry derives each
 * entry's place from the offset and length of the one before, checks both length fields against
 * the rest of the file, and leaves the file position at the data. The data readers measure what is
 * left from that position, so they can be mixed within one entry. extract_folder and contains
 * restart the walk and so lose the caller's place.
 */
#include "foundation/archive_reader.h"

#include "foundation/file_info.h"
#include "foundation/path.h"
#include "foundation/text.h"

#include <algorithm>
#include <vector>

namespace os {

namespace {

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not run
// into a sign bit. Bytes 10 01 00 00 (hex) give 0x110, or 272.
std::uint32_t get_u32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
           (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
}

// A file name the entry may be extracted under: one component, no characters the handheld
// forbids, no broken surrogate pairs (two such names could land in one file), not "." or "..".
bool is_safe_file_name(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            return false;
        // A high surrogate followed by a low one is a valid pair; the extra step passes over its
        // second half, which would otherwise be refused as a lone surrogate.
        if (liba::is_high_surrogate(c) && i + 1 < name.size() &&
            liba::is_low_surrogate(name[i + 1]))
            ++i;
        else if (liba::is_high_surrogate(c) || liba::is_low_surrogate(c))
            return false;
    }
    return true;
}

} // namespace

// The size is taken once, and every later bounds check is made against this value.
ArchiveReader::ArchiveReader(const std::u16string& path) : file_(path, File::READ) {
    file_size_ = file_.size();
}

// Zero offset and zero length make next_entry compute position 0 as its start. The file itself is
// not moved here, because next_entry seeks for itself.
void ArchiveReader::restart() {
    name_.clear();
    data_length_ = 0;
    data_offset_ = 0;
    damaged_ = false;
}

// A read may return fewer bytes than asked, so it is repeated until the count is reached. A count
// of 0 succeeds without touching the file.
bool ArchiveReader::read_exactly(void* buffer, int count) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    int done = 0;
    while (done < count) {
        const int n = file_.read(bytes + done, count - done);
        if (n <= 0 || n > count - done)
            return false;
        done += n;
    }
    return true;
}

bool ArchiveReader::next_entry() {
    const auto fail = [this] {
        damaged_ = true;
        return false;
    };
    // An archive that cannot be read is no archive, not an empty one.
    if (!file_.is_open())
        return fail();
    // The start comes from the stored offset, not the file position, so an entry may be left half
    // read. With a 4-character name and 10 data bytes at position 0, the data begin at 4 + 8 + 4 =
    // 16 and the next entry at 26.
    const std::int64_t start = data_offset_ + data_length_;
    if (start == file_size_)
        return false; // the clean end: nothing follows the last whole entry
    std::int64_t left = file_size_ - start;
    unsigned char field[4];
    if (start > file_size_ || left < 8 || !file_.seek(int(start)) || !read_exactly(field, 4))
        return fail();
    // Checked before the buffer is allocated, so a damaged length cannot ask for a huge block: at
    // most 2048 bytes, and an even number, as each character takes two.
    const std::uint32_t name_bytes = get_u32(field);
    left -= 4;
    // The name and the data length field must both fit in what remains.
    if (name_bytes % 2 != 0 || name_bytes > 2u * kArchiveMaxNameChars ||
        std::int64_t(name_bytes) + 4 > left)
        return fail();
    std::vector<unsigned char> raw(name_bytes);
    if (!read_exactly(raw.data(), int(name_bytes)) || !read_exactly(field, 4))
        return fail();
    left -= std::int64_t(name_bytes) + 4;
    const std::uint32_t data_bytes = get_u32(field);
    if (std::int64_t(data_bytes) > left)
        return fail();
    std::u16string name(name_bytes / 2, u'\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
    // The members change only from here on, once all checks have passed; a failed call therefore
    // leaves the former entry current.
    name_ = std::move(name);
    data_length_ = data_bytes;
    data_offset_ = start + 8 + name_bytes;
    return true;
}

// Callers compare the result with the number of bytes they need, so a negative value makes them
// refuse as well. Zero means the entry is fully read.
std::int64_t ArchiveReader::left_in_entry() {
    if (!file_.is_open() || damaged_)
        return -1;
    const std::int64_t position = file_.tell();
    if (position < data_offset_)
        return -1;
    return data_offset_ + data_length_ - position;
}

bool ArchiveReader::read_u32(std::uint32_t& out) {
    unsigned char bytes[4];
    if (left_in_entry() < 4 || !read_exactly(bytes, 4))
        return false;
    out = get_u32(bytes);
    return true;
}

bool ArchiveReader::read_chars(int count, std::u16string& out) {
    // The comparison is done in 64 bits, because twice a large count would overflow an int.
    if (count < 0 || left_in_entry() < 2 * std::int64_t(count))
        return false;
    std::vector<unsigned char> bytes(2 * std::size_t(count));
    if (!read_exactly(bytes.data(), int(bytes.size())))
        return false;
    std::u16string text(std::size_t(count), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    out = std::move(text);
    return true;
}

bool ArchiveReader::extract_entry(const std::u16string& target_path) {
    // Checked before any folder is made or the target opened. An entry with nothing left passes
    // and produces an empty file.
    std::int64_t left = left_in_entry();
    if (left < 0)
        return false;
    create_directories(dir_part(target_path));
    File target(target_path, File::WRITE);
    if (!target.is_open())
        return false;
    std::vector<unsigned char> buffer(kArchiveCopyBuffer);
    while (left > 0) {
        const int n = int(std::min<std::int64_t>(left, kArchiveCopyBuffer));
        if (!read_exactly(buffer.data(), n))
            return false;
        for (int done = 0; done < n;) {
            const int written = target.write(buffer.data() + done, n - done);
            if (written <= 0 || written > n - done)
                return false;
            done += written;
        }
        left -= n;
    }
    target.close();
    return true;
}

bool ArchiveReader::extract_folder(const std::u16string& target_folder,
                                   const std::u16string& archive_folder) {
    // The whole archive is checked before the first file is written, so that a damaged one
    // never replaces files that were fine.
    restart();
    while (next_entry()) {
        // Only names in the wanted folder are judged; an odd name elsewhere does not stop the
        // extraction, since that entry is skipped below.
        if (paths_equal(dir_part(name_), archive_folder) &&
            !is_safe_file_name(file_name_part(name_)))
            return false;
    }
    if (damaged_)
        return false;
    restart();
    while (next_entry()) {
        if (!paths_equal(dir_part(name_), archive_folder))
            continue;
        const std::u16string file_name = file_name_part(name_);
        if (!is_safe_file_name(file_name) || !extract_entry(join_path(target_folder, file_name)))
            return false;
    }
    // The second walk reads the file again and can still fail, so the flag is tested once more. An
    // archive with no entry in the folder gives true.
    return !damaged_;
}

// The comparison is case-sensitive, unlike the folder match in extract_folder. On success the
// entry stays current, so its data can be read next; after false, damaged() tells a broken archive
// from a missing name.
bool ArchiveReader::contains(const std::u16string& name) {
    restart();
    while (next_entry())
        if (name_ == name)
            return true;
    return false;
}

} // namespace os
