/*
 * Walks a package's local headers from the front and serves one entry's data at a time as a
 * window. next_entry() parses a header and leaves the file at the first data byte; read() and
 * skip() then move the file and tell_ together, never past the window's end. The walk resumes from
 * next_header_, not from the file position, so a caller may leave an entry half read. Until the
 * first entry is found the window is empty and reads give 0.
 */
#include "today/package_reader.h"

#include <algorithm>
#include <cstdint>

namespace today {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
// Jumps from the signature to the compressed size: 4 + 14, then two 4-byte sizes and two 2-byte
// lengths, make the 30 bytes of the fixed header.
constexpr int kSkippedHeaderBytes = 14;
constexpr int kLocalHeaderSize = 30;

} // namespace

PackageReader::PackageReader(const std::u16string& path) : file_(path, os::File::READ) {}

int PackageReader::read(void* buffer, int count) {
    if (count <= 0)
        return 0;
    // With a window of 100 and tell_ at 90, a request for 50 is cut to 10.
    int got = file_.read(buffer, std::min(count, window_left()));
    if (got <= 0)
        return 0;
    tell_ += std::uint32_t(got);
    return got;
}

int PackageReader::skip(int count) {
    if (count <= 0)
        return 0;
    int got = file_.skip(std::min(count, window_left()));
    if (got <= 0)
        return 0;
    tell_ += std::uint32_t(got);
    return got;
}

bool PackageReader::is_open() {
    return file_.is_open();
}

int PackageReader::size() {
    return int(window_size_);
}

bool PackageReader::seek(int position) {
    tell_ = std::uint32_t(std::clamp(position, 0, int(window_size_)));
    return file_.seek(int(window_start_ + tell_));
}

int PackageReader::tell() {
    return int(tell_);
}

int PackageReader::write(const void*, int) {
    return 0;
}

// Assembles little-endian bytes whatever the host's order. The file moves but tell_ doesn't, so
// seek() before going on with windowed reads.
std::uint32_t PackageReader::read_u32() {
    std::uint8_t b[4];
    if (file_.read(b, 4) != 4)
        return 0;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::uint16_t PackageReader::read_u16() {
    std::uint8_t b[2];
    if (file_.read(b, 2) != 2)
        return 0;
    return std::uint16_t(b[0] | b[1] << 8);
}

std::u16string PackageReader::next_entry() {
    if (ended_ || !file_.is_open())
        return {};
    // Set first so that every early return below ends the walk for good; only a fully accepted
    // entry clears it.
    ended_ = true;
    int file_size = file_.size();
    if (file_size < 0 || std::uint64_t(next_header_) >= std::uint64_t(file_size) ||
        !file_.seek(int(next_header_)))
        return {};
    // The file's own skip runs past the end, so every field is checked against the size first.
    const std::uint64_t end = std::uint64_t(file_size);
    if (next_header_ + std::uint64_t(kLocalHeaderSize) > end)
        return {};
    if (read_u32() != kLocalHeaderSignature ||
        file_.skip(kSkippedHeaderBytes) != kSkippedHeaderBytes)
        return {};
    std::uint32_t compressed = read_u32();
    std::uint32_t uncompressed = read_u32();
    std::uint16_t name_length = read_u16();
    std::uint16_t extra_length = read_u16();
    // Summed in 64 bits so it can't wrap before the comparison with the file's end.
    std::uint64_t data =
        next_header_ + std::uint64_t(kLocalHeaderSize) + name_length + extra_length;
    std::string narrow(name_length, '\0');
    if (name_length > 0 && file_.read(narrow.data(), name_length) != name_length)
        return {};
    if (data > end || (extra_length > 0 && file_.skip(extra_length) != extra_length))
        return {};
    // A compressed entry ends the walk; so does data running past the end, which keeps each next
    // header after this one and inside the file.
    if (compressed != uncompressed || data + uncompressed > end)
        return {};
    std::u16string name;
    // Bytes are widened, not decoded; the unsigned cast keeps 0xE9 from becoming 0xFFE9 where char
    // is signed.
    for (char c : narrow)
        name.push_back(char16_t(static_cast<unsigned char>(c)));
    window_start_ = std::uint32_t(data);
    window_size_ = uncompressed;
    tell_ = 0;
    // A header at 0 with a 9-byte name, no extra field and 540 data bytes gives a window at 39 and
    // the next header at 579.
    next_header_ = window_start_ + window_size_;
    ended_ = false;
    return name;
}

} // namespace today
