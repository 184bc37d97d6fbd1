/*
 * Writes and reads cabinets held whole in memory. The writer joins the files' data into one
 * folder, cuts that into checksummed blocks and puts the header and tables in front once their
 * sizes are known. The reader goes the other way: it checks the header, rebuilds each folder from
 * its blocks, then cuts the files out by offset and size. Numbers are little-endian in both
 * directions and pass through the same small helpers. A failed read returns a reason and no files.
 */
#include "device/programs/installer/cabinet.h"

#include <cstdint>

namespace installer {
namespace {

constexpr std::size_t kHeaderSize = 36;
constexpr std::size_t kFolderSize = 8;
constexpr std::size_t kFileSize = 16;
constexpr std::size_t kBlockHeaderSize = 8;
constexpr std::size_t kBlockLimit = 32768;
constexpr std::uint16_t kNameIsUtf8 = 0x80;

// Appends byte by byte, low byte first, so the result does not depend on the machine's byte order;
// bits above the lowest 16 are dropped.
void put16(std::string& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The caller must have checked that both bytes exist. The cast to an unsigned byte matters where
// char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bits.
std::uint32_t get16(std::string_view b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

std::uint32_t get32(std::string_view b, std::size_t at) {
    return get16(b, at) | get16(b, at + 2) << 16;
}

// The format's block checksum: the little-endian words XORed, the odd tail bytes taken high first.
std::uint32_t checksum(std::string_view data, std::uint32_t seed) {
    std::size_t i = 0;
    for (; i + 4 <= data.size(); i += 4)
        seed ^= get32(data, i);
    // The last one to three bytes are shifted in one after another: 01 02 03 gives 0x010203, where
    // a little-endian read would give 0x030201.
    std::uint32_t tail = 0;
    for (; i < data.size(); ++i)
        tail = tail << 8 | std::uint8_t(data[i]);
    return seed ^ tail;
}

// Covers the data first and then the four bytes of the two size fields, with the first result as
// the seed. Writer and reader both come here, so they agree on what is covered.
std::uint32_t block_checksum(std::string_view data, std::string_view sizes) {
    return checksum(sizes, checksum(data, 0));
}

} // namespace

std::string write_cabinet(const std::vector<CabinetFile>& files) {
    std::string entries;
    std::string folder_data;
    for (const CabinetFile& f : files) {
        put32(entries, std::uint32_t(f.data.size()));
        // The file's offset in the joined folder data, so it must be taken before this file's
        // bytes are appended. Files of 5 and 7 bytes get the offsets 0 and 5.
        put32(entries, std::uint32_t(folder_data.size()));
        put16(entries, 0);      // the only folder
        put16(entries, 0x5921); // 2024-09-01, a fixed date keeps builds alike
        put16(entries, 0);
        put16(entries, kNameIsUtf8);
        entries += f.name;
        entries += '\0';
        folder_data += f.data;
    }
    std::string blocks;
    std::size_t block_count = 0;
    // 70000 bytes become blocks of 32768, 32768 and 4464. The test on block_count lets an empty
    // folder through once, so it still gets one block of size 0, and the break below ends the
    // loop.
    for (std::size_t at = 0; at < folder_data.size() || block_count == 0; at += kBlockLimit) {
        const std::string_view data = std::string_view(folder_data).substr(at, kBlockLimit);
        std::string sizes;
        put16(sizes, std::uint32_t(data.size()));
        // The sizes before and after compression are equal because the data is stored as it is;
        // the reader insists on that.
        put16(sizes, std::uint32_t(data.size()));
        put32(blocks, block_checksum(data, sizes));
        blocks += sizes;
        blocks += data;
        ++block_count;
        if (data.empty())
            break;
    }
    // Offsets count from the start of the cabinet: the 36-byte header and one 8-byte folder entry
    // put the file table at 44, and the blocks follow the table.
    const std::size_t files_at = kHeaderSize + kFolderSize;
    const std::size_t blocks_at = files_at + entries.size();
    std::string out;
    out += "MSCF";
    put32(out, 0);
    put32(out, std::uint32_t(blocks_at + blocks.size()));
    put32(out, 0);
    put32(out, std::uint32_t(files_at));
    put32(out, 0);
    out += char(3); // format version 1.3
    out += char(1);
    put16(out, 1);
    put16(out, std::uint32_t(files.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, std::uint32_t(blocks_at));
    put16(out, std::uint32_t(block_count));
    put16(out, 0); // stored, not compressed
    return out + entries + blocks;
}

bool read_cabinet(std::string_view bytes, std::vector<CabinetFile>& files, std::string& error) {
    files.clear();
    // Each failure goes through here, so files read before the fault was found are not handed out.
    auto fail = [&](const char* why) {
        error = why;
        files.clear();
        return false;
    };
    // The length test comes first; the fixed header fields read below rely on it.
    if (bytes.size() < kHeaderSize || bytes.substr(0, 4) != "MSCF")
        return fail("it is not a cabinet file");
    if (get32(bytes, 8) != bytes.size())
        return fail("its size is not the size it records");
    const std::uint32_t files_at = get32(bytes, 16);
    const std::uint32_t folder_count = get16(bytes, 26);
    const std::uint32_t file_count = get16(bytes, 28);
    const std::uint32_t flags = get16(bytes, 30);
    if (flags != 0)
        return fail("it is one of a set of cabinets or carries reserved fields");
    if (bytes[25] != 1)
        return fail("its format version is unknown");

    // Each folder's data, joined from its checked blocks. The folders' blocks follow each other
    // and the files of a folder follow each other, so what is read never holds more than the
    // package itself: a small package cannot ask for gigabytes by pointing twice at its data.
    std::vector<std::string> folders;
    // The end of the previous folder's blocks. A folder may start there or later, but not before.
    std::size_t blocks_end = 0;
    for (std::uint32_t i = 0; i < folder_count; ++i) {
        const std::size_t at = kHeaderSize + i * kFolderSize;
        if (at + kFolderSize > bytes.size())
            return fail("its folder table is cut short");
        std::size_t block_at = get32(bytes, at);
        if (block_at < blocks_end)
            return fail("its folders' data overlap or are out of order");
        const std::uint32_t block_count = get16(bytes, at + 4);
        if (get16(bytes, at + 6) != 0)
            return fail("it is compressed; packages are stored uncompressed");
        std::string data;
        for (std::uint32_t b = 0; b < block_count; ++b) {
            // Compares before subtracting: the sizes are unsigned, so with block_at past the end
            // the difference would wrap to a huge number and pass.
            if (block_at > bytes.size() || bytes.size() - block_at < kBlockHeaderSize)
                return fail("a data block is cut short");
            const std::uint32_t stored = get32(bytes, block_at);
            const std::uint32_t size = get16(bytes, block_at + 4);
            if (get16(bytes, block_at + 6) != size)
                return fail("a stored data block has two sizes");
            if (bytes.size() - block_at - kBlockHeaderSize < size)
                return fail("a data block is cut short");
            const std::string_view block = bytes.substr(block_at + kBlockHeaderSize, size);
            // A recorded checksum of 0 skips the comparison. Any other value must match the sum
            // over the data and the four size bytes at block_at + 4.
            if (stored != 0 && stored != block_checksum(block, bytes.substr(block_at + 4, 4)))
                return fail("a data block is damaged (its checksum does not match)");
            data += block;
            block_at += kBlockHeaderSize + size;
        }
        blocks_end = block_at;
        folders.push_back(std::move(data));
    }

    // For each folder, the end of the data its files have taken so far.
    std::vector<std::size_t> folder_used(folders.size(), 0);
    std::size_t at = files_at;
    for (std::uint32_t i = 0; i < file_count; ++i) {
        if (at > bytes.size() || bytes.size() - at < kFileSize)
            return fail("its file table is cut short");
        const std::uint32_t size = get32(bytes, at);
        const std::uint32_t offset = get32(bytes, at + 4);
        const std::uint32_t folder = get16(bytes, at + 8);
        const std::size_t name_at = at + kFileSize;
        // Names have no length field, so the entry's own length is known only once the closing
        // zero is found; the next entry starts right after it.
        const std::size_t name_end = bytes.find('\0', name_at);
        if (name_end == std::string_view::npos)
            return fail("a file name has no end");
        if (name_end == name_at)
            return fail("a file has no name");
        if (folder >= folders.size())
            return fail("a file names a folder the cabinet does not hold");
        const std::string& data = folders[folder];
        // The offset is tested first so that the subtraction cannot wrap. In a folder of 100
        // bytes, offset 90 with size 10 passes and size 11 fails.
        if (offset > data.size() || data.size() - offset < size)
            return fail("a file reaches past its folder's data");
        // After a file at offset 0 with size 5, the next may start at 5 or later. A gap is
        // accepted, shared bytes are not.
        if (offset < folder_used[folder])
            return fail("its files' data overlap or are out of order");
        folder_used[folder] = std::size_t(offset) + size;
        files.push_back(
            {std::string(bytes.substr(name_at, name_end - name_at)), data.substr(offset, size)});
        at = name_end + 1;
    }
    return true;
}

} // namespace installer
