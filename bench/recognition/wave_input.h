#pragma once
// Reading the benchmark's audio: WAV files from host folders, through the system's WAV reader.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace recognition_bench {

// 22,050 Hz mono 16-bit samples, as little-endian bytes.
struct Recording {
    std::vector<uint8_t> bytes;
    int64_t samples() const { return static_cast<int64_t>(bytes.size() / 2); }
    double seconds() const { return static_cast<double>(samples()) / 22050.0; }
};

// False, with the reason in `error`, for a file that cannot be read or is not 22,050 Hz mono
// 16-bit PCM.
bool read_wave(const std::filesystem::path& path, Recording& out, std::string& error);

} // namespace recognition_bench
