/*
 * Turns WAV bytes into a format and whole frames of samples, and writes such files piece by piece.
 * Reading goes through open_regular_file, which vets the descriptor, then a block-wise read into
 * memory, then parse_wave, which works on the bytes alone. Writing starts with open, which lays
 * down a header that states no data; each append adds samples at the end and then rewrites the two
 * sizes at the front. The running total has 64 bits while the file's size fields have 32, so
 * append checks the limit before the total is narrowed.
 */
#include "device/server/audio_wave_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {

// Larger scripts than this are refused rather than read into memory.
constexpr std::size_t kMaxFileSize = 256u << 20;

std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
    // The top byte is widened to unsigned first: as an int, a value of 0x80 or more shifted by 24
    // would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

constexpr std::uint32_t kFormatPcm = 1;
constexpr std::uint32_t kFormatExtensible = 0xFFFE;
// The tail that every sub-format identifier of the extensible layout shares; the first two
// bytes carry the plain format tag.
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Plain PCM, or the extensible layout whose sub-format is PCM (as 24-bit and multi-channel
// files are written); `error` names what the samples are otherwise.
bool is_pcm_format(const std::uint8_t* f, std::uint32_t length, std::string& error) {
    const std::uint32_t tag = le16(f);
    if (tag == kFormatPcm)
        return true;
    if (tag != kFormatExtensible) {
        char text[80];
        std::snprintf(text, sizeof text, "the samples are not PCM (format tag 0x%04X)",
                      unsigned(tag));
        error = text;
        return false;
    }
    // The extension's own size sits at offset 16 and must cover 22 bytes from offset 18 on, which
    // makes the 40 bytes that the comparison below reads up to (26 + 14).
    if (length < 40 || le16(f + 16) < 22) {
        error = "the extensible \"fmt \" chunk is cut short";
        return false;
    }
    if (le16(f + 24) != kFormatPcm || std::memcmp(f + 26, kSubFormatTail, 14) != 0) {
        error = "the samples are not PCM (an extensible format of another kind)";
        return false;
    }
    return true;
}

} // namespace

std::optional<WaveData> parse_wave(const std::uint8_t* bytes, std::size_t size,
                                   std::string& error) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    // Chunks are walked with 64-bit positions and their pad bytes.
    std::uint64_t at = 12;
    std::optional<WaveData> wave;
    bool have_format = false;
    // The eight header bytes of a chunk must fit, so `body` never passes `size` and the
    // subtraction for the data chunk cannot wrap.
    while (at + 8 <= size) {
        const std::uint8_t* id = bytes + at;
        const std::uint32_t length = le32(bytes + at + 4);
        const std::uint64_t body = at + 8;
        const std::uint64_t end = body + length;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16 || end > size) {
                error = "the \"fmt \" chunk is damaged";
                return std::nullopt;
            }
            const std::uint8_t* f = bytes + body;
            if (!is_pcm_format(f, length, error))
                return std::nullopt;
            wave.emplace();
            wave->format = {le16(f + 2), le16(f + 14), le32(f + 4)};
            const AudioFormat& fmt = wave->format;
            // block_align() rounds bits up to bytes, so 2 channels of 16 bits must state 4 and 1
            // channel of 24 bits must state 3. The checks on channels and bits also keep it from
            // being zero, which matters because the data chunk divides by it.
            if (fmt.channels == 0 ||
                (fmt.bits != 8 && fmt.bits != 16 && fmt.bits != 24 && fmt.bits != 32) ||
                fmt.rate < 1000 || fmt.rate > 192000 || le16(f + 12) != fmt.block_align()) {
                error = "the format is not 8, 16, 24 or 32-bit PCM at 1,000 to 192,000 Hz";
                return std::nullopt;
            }
            have_format = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!have_format) {
                error = "the \"data\" chunk comes before the \"fmt \" chunk";
                return std::nullopt;
            }
            // A size of 0 or past the end (a recording cut short) means the rest of the file.
            std::uint64_t count = (length == 0 || end > size) ? size - body : length;
            // Drops a partial frame at the end: with 4-byte frames, 10 bytes left in the file give
            // 8.
            count -= count % wave->format.block_align();
            wave->samples.assign(bytes + body, bytes + body + count);
            return wave;
        }
        // A chunk of odd length is followed by a pad byte that its length leaves out: one at 12
        // with length 5 ends at 25, and the next begins at 26.
        at = end + (length & 1u);
    }
    error = have_format ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return std::nullopt;
}

int open_regular_file(const std::string& path, std::string& error) {
    // Never blocking: a FIFO or a device would hold whoever opens it until someone writes.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st;
    // The check is on the open descriptor rather than the path, so the file cannot be exchanged
    // between this check and the reading.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return -1;
    }
    if (std::uint64_t(st.st_size) > kMaxFileSize) {
        ::close(fd);
        error = path + " is larger than 256 MB";
        return -1;
    }
    return fd;
}

std::optional<WaveData> read_wave_file(const std::string& path, std::string& error,
                                       const std::atomic<bool>* cancel) {
    const int fd = open_regular_file(path, error);
    if (fd < 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kBlock = 1u << 20;
    for (;;) {
        if (cancel && cancel->load()) {
            ::close(fd);
            error = "reading " + path + " was given up";
            return std::nullopt;
        }
        const std::size_t have = bytes.size();
        // The buffer grows by a whole block to read into and is cut back to what arrived, so its
        // size stays the count of bytes read. An interrupted read restores it and tries again.
        bytes.resize(have + kBlock);
        ssize_t n = ::read(fd, bytes.data() + have, kBlock);
        if (n < 0 && errno == EINTR) {
            bytes.resize(have);
            continue;
        }
        if (n < 0) {
            ::close(fd);
            error = "cannot read " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        bytes.resize(have + std::size_t(n));
        if (n == 0)
            break;
        if (bytes.size() > kMaxFileSize) { // it grew while read
            ::close(fd);
            error = path + " is larger than 256 MB";
            return std::nullopt;
        }
    }
    ::close(fd);
    auto wave = parse_wave(bytes.data(), bytes.size(), error);
    if (!wave)
        error = path + ": " + error;
    return wave;
}

WaveWriter::~WaveWriter() {
    close();
}

bool WaveWriter::open(const std::string& path, const AudioFormat& format) {
    close();
    // Never blocking on a FIFO in the log's folder, and never writing anything but a file.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return false;
    }
    file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file_) {
        // fdopen takes over the descriptor only when it succeeds; otherwise it still has to be
        // closed here.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    format_ = format;
    data_bytes_ = 0;
    std::uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file, so a header without samples states
    // 44 - 8 = 36.
    put32(header + 4, 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, format.channels);
    put32(header + 24, format.rate);
    // Bytes per second: 44,100 Hz with 4-byte frames gives 176,400.
    put32(header + 28, format.rate * format.block_align());
    put16(header + 32, format.block_align());
    put16(header + 34, format.bits);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, 0);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header || std::fflush(file_) != 0) {
        close();
        return false;
    }
    return true;
}

bool WaveWriter::append(const std::uint8_t* bytes, std::size_t count) {
    if (!file_)
        return false;
    // The header's sizes are 32-bit: beyond that the file keeps what fits.
    if (data_bytes_ + count > 0xFFFFFFFFull - 36)
        return false;
    // write_sizes leaves the position inside the header, so each append has to seek back to the
    // end first.
    if (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(bytes, 1, count, file_) != count)
        return false;
    data_bytes_ += count;
    return write_sizes();
}

bool WaveWriter::write_sizes() {
    std::uint8_t size[4];
    put32(size, std::uint32_t(36 + data_bytes_));
    if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4)
        return false;
    put32(size, std::uint32_t(data_bytes_));
    if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4)
        return false;
    // Flushing hands samples and sizes to the system, so they outlast a process that ends without
    // close().
    return std::fflush(file_) == 0;
}

// Clearing the pointer makes a second call, such as the destructor's, do nothing. data_bytes_
// keeps its value until the next successful open.
void WaveWriter::close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace device
