#pragma once
// Reading RIFF/WAVE PCM files: the reader with its positions and unit conversions, and the source
// that a player pulls from (get_data counts frames) or that pushes the file to its consumer.
// A file that is not a readable PCM WAV file makes an invalid source whose every get_data is the
// empty buffer; error() says why it was refused.
#include "voice/pcm_link.h"
#include "voice/wave_header.h"

#include "foundation/critical_section.h"
#include "foundation/resource.h"

#include <memory>
#include <string>

namespace voice {

class WaveFileReader {
public:
    bool is_ok();
    // True when invalid or when every whole frame has been read.
    bool is_done();
    // Why the file was refused; null for a valid file.
    const char* error() const { return error_; }

    uint32_t channels();
    uint32_t bits_per_sample();
    uint32_t sample_rate();
    uint32_t bit_rate();
    // Bytes of whole frames of samples: the data chunk's size, or the rest of the file when the
    // size is 0, never more than the file holds.
    int data_length();
    // Bytes read since the start of the samples.
    int position();
    int seconds_to_bytes(double seconds);
    double bytes_to_seconds(int bytes);
    double duration();
    double position_seconds();
    // Positions at a whole frame within the samples.
    bool seek_bytes(int bytes);
    bool seek_seconds(double seconds);

protected:
    WaveFileReader(std::unique_ptr<liba::ResourceReader> reader, const std::u16string& name);
    ~WaveFileReader() = default;

    // Reads up to `frames` whole frames; after a short read the frames that arrived are returned
    // and the reader is done for good.
    PcmBuffer read_frames(int frames);
    int block_align() const { return header_.block_align; }

    os::CriticalSection reader_lock_;

private:
    std::unique_ptr<liba::ResourceReader> reader_;
    WaveHeader header_;
    bool valid_ = false;
    const char* error_ = nullptr;
};

class WaveFileSource : public PcmSource, public WaveFileReader {
public:
    // Opens an existing file for reading.
    explicit WaveFileSource(const std::u16string& path);
    // Reads from any byte source (tests and fuzzing).
    explicit WaveFileSource(std::unique_ptr<liba::ResourceReader> reader);

    // Up to n frames; a zero-length buffer with the file's format at the end of the samples.
    PcmBuffer get_data(int n) override;

    // Pushes the next `bytes` of audio to the consumer in blocks of at most 5,000 frames. False
    // when the source is invalid or runs out first.
    bool push_bytes(int bytes);
    bool push_seconds(double seconds);
};

} // namespace voice
