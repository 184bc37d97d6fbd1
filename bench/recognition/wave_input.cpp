/*
 * Loads a whole WAV file into memory, lets WaveFileSource parse it through MemoryReader, and
 * gathers the sample bytes into a Recording. The output is touched only after the file has been
 * opened, read, parsed and found to have the right format, so a failure leaves the caller's
 * Recording unchanged.
 */
#include "bench/recognition/wave_input.h"

#include "voice/wave_file_source.h"

#include "foundation/resource.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

namespace recognition_bench {

namespace {

// A file's bytes held in memory, so host paths need not be inside the device root.
class MemoryReader : public liba::ResourceReader {
public:
    explicit MemoryReader(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
    int read(void* buffer, int count) override {
        // Limits the count to what is left, and a negative count to 0; at the end of the data the
        // result is 0.
        const int n = std::clamp(size() - position_, 0, std::max(count, 0));
        std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    int skip(int count) override {
        const int n = std::clamp(size() - position_, 0, std::max(count, 0));
        position_ += n;
        return n;
    }
    bool is_open() override { return true; }
    int size() override { return static_cast<int>(bytes_.size()); }
    bool seek(int position) override {
        // A position equal to the size is valid: it is the end, where the next read returns 0.
        if (position < 0 || position > size())
            return false;
        position_ = position;
        return true;
    }
    int tell() override { return position_; }

private:
    std::vector<char> bytes_;
    int position_ = 0;
};

} // namespace

bool read_wave(const std::filesystem::path& path, Recording& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    // Read in blocks: the streams of a run are tens of megabytes.
    constexpr size_t kBlock = 1 << 20;
    // MemoryReader reports sizes and positions as int, so a larger file could not be represented.
    const size_t largest = static_cast<size_t>(std::numeric_limits<int>::max());
    std::vector<char> bytes;
    while (in) {
        const size_t had = bytes.size();
        bytes.resize(had + kBlock);
        in.read(bytes.data() + had, static_cast<std::streamsize>(kBlock));
        // Cuts the block back to what arrived: a file of 2.5 blocks ends with half a block, and
        // that short read also ends the loop.
        bytes.resize(had + static_cast<size_t>(in.gcount()));
        if (bytes.size() > largest) {
            error = "the file is larger than 2 GB";
            return false;
        }
    }
    // Reaching the end sets the eof and fail bits in the normal course, so only the bad bit tells
    // of a real read error.
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    voice::WaveFileSource source(std::make_unique<MemoryReader>(std::move(bytes)));
    if (!source.is_ok()) {
        error = std::string("not a readable PCM WAV file: ") + source.error();
        return false;
    }
    if (source.channels() != 1 || source.bits_per_sample() != 16 || source.sample_rate() != 22050) {
        error = "not 22,050 Hz mono 16-bit (" + std::to_string(source.sample_rate()) + " Hz, " +
                std::to_string(source.channels()) + " channels, " +
                std::to_string(source.bits_per_sample()) + " bits)";
        return false;
    }
    out.bytes.clear();
    // The source hands out the samples in parts; an empty part marks the end.
    for (;;) {
        const voice::PcmBuffer part = source.get_data(22050);
        if (part.size() == 0)
            break;
        out.bytes.insert(out.bytes.end(), part.data.data(), part.data.data() + part.size());
    }
    return true;
}

} // namespace recognition_bench
