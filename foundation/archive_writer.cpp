/*
 * Builds a backup archive in one pass without knowing data sizes beforehand. begin_entry writes
 * the name and a zero length, the data follow through write, and finish_entry goes back to fill in
 * the length. Starting another entry or destroying the writer finishes the pending one, so entries
 * cannot nest.
 */
#include "foundation/archive_writer.h"

#include "foundation/file_walk.h"
#include "foundation/path.h"

#include <algorithm>
#include <vector>

namespace os {

namespace {

void put_u32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

ArchiveWriter::ArchiveWriter(const std::u16string& path) : file_(path, File::WRITE) {}

// The result is lost here; a caller that needs to know whether the last length was written must
// call finish_entry itself.
ArchiveWriter::~ArchiveWriter() {
    finish_entry();
}

bool ArchiveWriter::write(const void* data, int count) {
    if (count < 0 || !file_.is_open())
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    int done = 0;
    while (done < count) {
        const int n = file_.write(bytes + done, count - done);
        if (n <= 0 || n > count - done)
            return false;
        done += n;
    }
    return true;
}

bool ArchiveWriter::write_u32(std::uint32_t value) {
    unsigned char bytes[4];
    put_u32(bytes, value);
    return write(bytes, 4);
}

bool ArchiveWriter::begin_entry(const std::u16string& name) {
    if (!finish_entry())
        return false;
    if (name.size() > std::size_t(kArchiveMaxNameChars))
        return false;
    // Holds name length, name and data length; the last four bytes stay zero as the placeholder. A
    // 3-character name gives 4 + 6 + 4 = 14 bytes.
    std::vector<unsigned char> header(4 + 2 * name.size() + 4);
    put_u32(header.data(), std::uint32_t(2 * name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
        header[4 + 2 * i] = static_cast<unsigned char>(name[i]);
        header[5 + 2 * i] = static_cast<unsigned char>(name[i] >> 8);
    }
    const int start = file_.tell();
    if (!write(header.data(), int(header.size() - 4)))
        return false;
    // Set only once the name is written in full. The field lies at least 4 bytes into the file, so
    // 0 is free to mean that no entry is pending.
    pending_ = start + int(header.size() - 4);
    return write(header.data() + header.size() - 4, 4);
}

bool ArchiveWriter::finish_entry() {
    if (pending_ == 0)
        return true;
    const int field = pending_;
    // Cleared before patching, so a failed patch is not tried again by the next entry or the
    // destructor.
    pending_ = 0;
    const int end = file_.tell();
    if (end < field + 4)
        return false;
    // With the field at 10 and the end at 114, the length is 114 - 10 - 4 = 100.
    if (!file_.seek(field) || !write_u32(std::uint32_t(end - field - 4)))
        return false;
    // Back to the end, or the next entry would overwrite this one's data.
    return file_.seek(end);
}

bool ArchiveWriter::add_file(const std::u16string& source_path, const std::u16string& entry_name) {
    File source(source_path, File::READ);
    if (!source.is_open())
        return false;
    // Follows the opening of the source, so a file that cannot be opened leaves no empty entry
    // behind.
    if (!begin_entry(entry_name))
        return false;
    std::vector<unsigned char> buffer(kArchiveCopyBuffer);
    while (file_.is_open()) {
        const int n = std::min(source.size() - source.tell(), kArchiveCopyBuffer);
        if (n <= 0)
            break;
        if (source.read(buffer.data(), n) != n || !write(buffer.data(), n))
            return false;
    }
    return finish_entry() && file_.is_open() && source.is_open();
}

bool ArchiveWriter::add_directory(const std::u16string& folder_path,
                                  const std::u16string& archive_folder) {
    FileCollector files(FileCollector::FILES);
    walk_directory(files, folder_path, u"*", u"*", false);
    // Files added before a failure stay in the archive.
    for (const std::u16string& path : files.result())
        if (!add_file(path, archive_folder + u"/" + file_name_part(path)))
            return false;
    return true;
}

} // namespace os
