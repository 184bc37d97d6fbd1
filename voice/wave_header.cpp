/*
 * Converts between the header of a WAV file and WaveHeader. read() checks the RIFF and WAVE tags,
 * takes the format from the "fmt " chunk, then steps from chunk to chunk until it meets "data",
 * leaving the reader at the first sample. write() lays the fields out in one fixed 44-byte block.
 * Numbers are little-endian in both directions, built byte by byte so the host's byte order does
 * not matter.
 */
#include "voice/wave_header.h"

#include "foundation/resource.h"

#include <cstring>

namespace voice {
namespace {

// Reads fields in file order from the shared reader. A short read gives false and leaves the
// output value as it was, though the bytes that did arrive are consumed.
class Bytes {
public:
    explicit Bytes(liba::ResourceReader& reader) : reader_(reader) {}
    // The array of 5 is a four-letter literal with its terminator; only the four letters are
    // compared.
    bool tag(const char (&expected)[5]) {
        char got[4];
        return reader_.read(got, 4) == 4 && std::memcmp(got, expected, 4) == 0;
    }
    bool u16(uint16_t& value) {
        uint8_t b[2];
        if (reader_.read(b, 2) != 2)
            return false;
        // Low byte first: 0x10, 0x27 gives 0x2710, which is 10000.
        value = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(uint32_t& value) {
        uint8_t b[4];
        if (reader_.read(b, 4) != 4)
            return false;
        // The casts come before the shifts because a byte promoted to int could overflow into the
        // sign bit when shifted by 24.
        value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

private:
    liba::ResourceReader& reader_;
};

void put16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// RIFF chunks are padded to an even size. Positions are 64-bit so that a size near 2^32 can
// never wrap back onto an earlier chunk.
int64_t chunk_end(int64_t body, uint32_t size) {
    // A body at 20 with size 17 ends at 38, counting the pad byte.
    return body + size + (size & 1u);
}

} // namespace

void WaveHeader::set_format(const PcmFormat& format) {
    channels = format.channels;
    bits_per_sample = format.bits_per_sample;
    sample_rate = format.sample_rate;
    block_align = static_cast<uint16_t>(format.block_align());
    // Uses the block align set just above, so the order matters: 4 bytes per frame at 48,000 Hz
    // give 192,000.
    byte_rate = block_align * sample_rate;
}

const char* WaveHeader::read(liba::ResourceReader& reader) {
    if (!reader.is_open())
        return "the file does not open";
    const int64_t file_size = reader.size();
    if (file_size < 0)
        return "the file is too large";
    Bytes in(reader);
    if (!in.tag("RIFF"))
        return "not a RIFF file";
    if (!in.u32(riff_size) || !in.tag("WAVE"))
        return "the RIFF form is not WAVE";
    if (!in.tag("fmt "))
        return "no \"fmt \" chunk right after WAVE";
    if (!in.u32(fmt_size))
        return "the header is cut short";
    // The six fields below take exactly 16 bytes; a shorter chunk would have them read into the
    // next one.
    if (fmt_size < 16)
        return "the \"fmt \" chunk is shorter than 16 bytes";
    uint16_t channel_count = 0;
    uint16_t bits = 0;
    if (!in.u16(format_tag) || !in.u16(channel_count) || !in.u32(sample_rate) ||
        !in.u32(byte_rate) || !in.u16(block_align) || !in.u16(bits))
        return "the header is cut short";
    channels = channel_count;
    bits_per_sample = bits;
    // The 16 bytes just read are taken off to get back to the body's start. With the body at 20
    // and a size of 18, the reader moves from 36 to 38, past the extra fields.
    const int64_t fmt_end = chunk_end(reader.tell() - 16, fmt_size);
    if (fmt_end > file_size || !reader.seek(static_cast<int>(fmt_end)))
        return "the \"fmt \" chunk runs past the end of the file";
    if (format_tag != kWaveFormatPcm)
        return "the samples are not PCM (format tag is not 1)";
    if (channels == 0)
        return "the format has no channels";
    if (bits_per_sample == 0 || bits_per_sample > 32)
        return "bits per sample are not 1 to 32";
    if (sample_rate == 0)
        return "the sample rate is 0";
    // Callers divide by block_align to count whole frames, so it has to agree with the other
    // fields.
    if (block_align != format().block_align())
        return "the block align does not match the channels and bits per sample";

    // Each pass moves at least 8 bytes forward, so the search ends at "data" or at the end of the
    // file.
    for (;;) {
        char id[4];
        // data_size holds the size of whichever chunk is being looked at; only on success is it
        // that of "data". That size is not compared with the file's, so callers limit it
        // themselves.
        if (reader.read(id, 4) != 4 || !in.u32(data_size))
            return "no \"data\" chunk";
        const int64_t body = reader.tell();
        if (std::memcmp(id, "data", 4) == 0) {
            data_offset = static_cast<uint32_t>(body);
            return nullptr;
        }
        const int64_t next = chunk_end(body, data_size);
        // The comparison comes first so that the cast to int cannot lose bits.
        if (next > file_size || !reader.seek(static_cast<int>(next)))
            return "a chunk runs past the end of the file before the \"data\" chunk";
    }
}

bool WaveHeader::write(liba::ResourceWriter& writer) const {
    if (!writer.is_open())
        return false;
    // The offsets assume a 16-byte "fmt " body, which puts "data" at 36 and the samples at 44.
    uint8_t out[44];
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, riff_size);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, fmt_size);
    put16(out + 20, format_tag);
    put16(out + 22, channels);
    put32(out + 24, sample_rate);
    put32(out + 28, byte_rate);
    put16(out + 32, block_align);
    put16(out + 34, bits_per_sample);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, data_size);
    return writer.write(out, sizeof out) == static_cast<int>(sizeof out);
}

} // namespace voice
