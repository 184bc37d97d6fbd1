// Fuzzes the WAV reader. A file it refuses must give nothing but empty buffers; a file it accepts
// must give whole frames of its one format, exactly data_length() bytes in all, the same bytes
// again after seeking back.
#include "voice/wave_file_source.h"

#include "tests/voice/memory_resource.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Drains the source from wherever it stands until the first empty buffer, the only way the loop
// ends normally. The main function compares two such drains, so each buffer is checked here before
// its bytes are joined and its boundaries lost.
std::vector<uint8_t> read_all(voice::WaveFileSource& source, int frames, uint32_t align,
                              const voice::PcmFormat& format) {
    std::vector<uint8_t> out;
    for (;;) {
        const voice::PcmBuffer b = source.get_data(frames);
        if (b.is_empty())
            break;
        if (b.format() != format || b.size() % static_cast<int>(align) != 0 ||
            b.size() > frames * static_cast<int64_t>(align))
            std::abort();
        out.insert(out.end(), b.data.data(), b.data.data() + b.size());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voice::WaveFileSource source(
        std::make_unique<voice_test::MemoryResource>(std::vector<uint8_t>(data, data + size)));
    if (!source.is_ok()) {
        if (!source.error() || !source.get_data(1000).is_empty() || !source.is_done() ||
            source.push_bytes(1000))
            std::abort();
        return 0;
    }
    const voice::PcmFormat format{source.channels(), source.bits_per_sample(),
                                  source.sample_rate()};
    const uint32_t align = format.block_align();
    const int length = source.data_length();
    // The order matters: align is tested for zero before it divides. The length can't exceed the
    // input, since the data is part of it.
    if (align == 0 || format.sample_rate == 0 || length < 0 || static_cast<size_t>(length) > size ||
        length % static_cast<int>(align) != 0)
        std::abort();

    // Gives 1 to 4099 frames, repeatable for the same input: size 100 asks for 101, size 4099 for
    // 1.
    const int frames = 1 + static_cast<int>(size % 4099);
    const std::vector<uint8_t> all = read_all(source, frames, align, format);
    if (all.size() != static_cast<size_t>(length) || !source.is_done())
        std::abort();

    const int middle = length / 2;
    if (!source.seek_bytes(middle))
        std::abort();
    const std::vector<uint8_t> tail = read_all(source, 5000, align, format);
    // The middle may fall inside a frame, and the seek must then land on that frame's start:
    // length 12 with align 4 gives middle 6 and start 4, so the tail is 8 bytes.
    const size_t start = static_cast<size_t>(middle - middle % static_cast<int>(align));
    if (tail != std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end()))
        std::abort();
    // Written as a negation so that NaN fails too.
    if (!(source.duration() >= 0.0))
        std::abort();
    return 0;
}
