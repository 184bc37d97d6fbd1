#pragma once
// WAV files on the host for the microphone's script and the speaker's log: reading any RIFF/WAVE
// PCM file (refusing the rest with a reason) and writing one while it grows.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace device {

struct AudioFormat {
    std::uint32_t channels = 0;
    std::uint32_t bits = 0;
    std::uint32_t rate = 0;
    std::uint32_t block_align() const { return channels * ((bits + 7) / 8); }
    bool operator==(const AudioFormat&) const = default;
};

struct WaveData {
    AudioFormat format;
    std::vector<std::uint8_t> samples; // whole frames
};

// Nothing, with `error` saying why, for a file that is not PCM of 8, 16, 24 or 32 bits.
std::optional<WaveData> parse_wave(const std::uint8_t* bytes, std::size_t size, std::string& error);
// Reads only regular files, never blocking on opening a FIFO or a device, in blocks, and gives
// up between blocks once `cancel` is set.
std::optional<WaveData> read_wave_file(const std::string& path, std::string& error,
                                       const std::atomic<bool>* cancel = nullptr);
// The file opened for reading (close it), or -1 with `error` saying why it cannot be read: it
// is missing, not a regular file, or larger than any script.
int open_regular_file(const std::string& path, std::string& error);

// Writes a canonical 44-byte-header file; the sizes are filled in as samples are added, so the
// file is complete after every append.
class WaveWriter {
public:
    WaveWriter() = default;
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    bool open(const std::string& path, const AudioFormat& format);
    bool append(const std::uint8_t* bytes, std::size_t count);
    void close();
    bool is_open() const { return file_ != nullptr; }
    std::uint64_t data_bytes() const { return data_bytes_; }

private:
    bool write_sizes();
    std::FILE* file_ = nullptr;
    AudioFormat format_;
    std::uint64_t data_bytes_ = 0;
};

} // namespace device
