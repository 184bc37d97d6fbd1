/*
 * Builds wave files byte by byte in memory and checks what the parser, the converter to voice
 * samples and the writer make of them. riff() starts a file, the chained calls of Bytes add its
 * chunks, and parse() hands the result to the parser, so a broken layout is as easy to write as a
 * good one. The conversion test skips the parser and fills WaveData directly. The writer test goes
 * through a real file under a temporary root and reads it back.
 */
#include "device/server/audio_convert.h"
#include "device/server/audio_wave_file.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using device::AudioFormat;

// Each method appends to b and returns the same object, so calls chain. On a temporary such as
// riff() the reference is good only to the end of the full expression, so `.b` has to be copied
// there, as the tables below do.
struct Bytes {
    std::vector<std::uint8_t> b;
    // Takes exactly four characters; the literal's closing zero is not written.
    Bytes& tag(const char* t) {
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    Bytes& u16(std::uint32_t v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
        return *this;
    }
    // Lowest byte first: 22050 is 0x5622 and goes out as 22 56 00 00.
    Bytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& raw(const std::vector<std::uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // `size` is both the size written in the chunk header and the length the body is filled up to;
    // the named fields take the first 16 bytes. Bits round up to whole bytes for the frame size,
    // so 12 bits count as 2 bytes and mono 24-bit gives 3.
    Bytes& fmt(std::uint32_t channels, std::uint32_t rate, std::uint32_t bits,
               std::uint32_t tag_value = 1, std::uint32_t size = 16) {
        const std::uint32_t align = channels * ((bits + 7) / 8);
        tag("fmt ")
            .u32(size)
            .u16(tag_value)
            .u16(channels)
            .u32(rate)
            .u32(rate * align)
            .u16(align)
            .u16(bits);
        // Zeros for what follows the 16 bytes of fields: two for size 18, 24 for size 40, and one
        // more pad byte when the size is odd.
        for (std::uint32_t i = 16; i < size + (size & 1); ++i)
            b.push_back(0);
        return *this;
    }
    // An odd body is followed by a pad byte that its size does not count: {1, 2, 3} is written
    // with size 3 and takes four bytes.
    Bytes& chunk(const char* id, const std::vector<std::uint8_t>& body) {
        tag(id).u32(std::uint32_t(body.size())).raw(body);
        if (body.size() & 1)
            b.push_back(0);
        return *this;
    }
};

// The RIFF size stays 0, and the good files below must still be read, so the parser may not rely
// on it.
Bytes riff() {
    Bytes x;
    x.tag("RIFF").u32(0).tag("WAVE");
    return x;
}

// The extensible layout, as 24-bit recorders write it, with the sub-format's plain tag.
Bytes extensible(std::uint32_t bits, std::uint32_t sub_format) {
    Bytes x = riff();
    x.fmt(1, 22050, bits, 0xFFFE, 40);
    // The file is 12 + 8 + 40 = 60 bytes here, so this is offset 36, just past the 16 plain
    // fields.
    const std::size_t extra = x.b.size() - 24; // the 24 bytes that follow the first 16
    const std::vector<std::uint8_t> tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Bytes more;
    // The leading 22 counts the bytes after itself: 2 + 4 + 2 + 14. With its own two bytes that is
    // 24, exactly the zeros that fmt() left, so the copy overwrites them without running past the
    // end.
    more.u16(22).u16(bits).u32(4).u16(sub_format).raw(tail);
    std::copy(more.b.begin(), more.b.end(), x.b.begin() + std::ptrdiff_t(extra));
    return x;
}

// The cast to unsigned keeps the bit pattern of negative samples: -2 becomes FE FF.
std::vector<std::uint8_t> le16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (std::int16_t s : samples) {
        out.push_back(std::uint8_t(std::uint16_t(s)));
        out.push_back(std::uint8_t(std::uint16_t(s) >> 8));
    }
    return out;
}

std::optional<device::WaveData> parse(const std::vector<std::uint8_t>& bytes, std::string& error) {
    return device::parse_wave(bytes.data(), bytes.size(), error);
}

TEST(AudioWaveFile, ReadsPcmLayoutsAndRefusesTheRestWithAReason) {
    const auto s = le16({1, -2, 3, -4});
    std::string error;
    struct Good {
        const char* name;
        std::vector<std::uint8_t> file;
        // The sample bytes that must be left after the parser has cut the data to what is there
        // and to whole frames.
        std::size_t bytes;
    };
    // A declared size of 1000 with 8 bytes present gives 8. Three bytes of 16-bit mono hold one
    // whole frame, so 2 remain. Six bytes of 24-bit mono are two frames of 3.
    const Good good[] = {
        {"canonical", riff().fmt(1, 22050, 16).chunk("data", s).b, 8},
        {"LIST first, odd junk",
         riff().chunk("LIST", {1, 2, 3}).fmt(1, 22050, 16).chunk("junk", {9}).chunk("data", s).b,
         8},
        {"18-byte fmt", riff().fmt(2, 44100, 16, 1, 18).chunk("data", s).b, 8},
        {"data size past the end", riff().fmt(1, 22050, 16).tag("data").u32(1000).raw(s).b, 8},
        {"half frame at the end", riff().fmt(1, 22050, 16).chunk("data", {1, 2, 3}).b, 2},
        {"24-bit extensible", extensible(24, 1).chunk("data", {1, 2, 3, 4, 5, 6}).b, 6},
    };
    for (const auto& g : good) {
        auto wave = parse(g.file, error);
        ASSERT_TRUE(wave) << g.name << ": " << error;
        EXPECT_EQ(wave->samples.size(), g.bytes) << g.name;
    }
    // Each file has one fault. The size 0xFFFFFFF8 is there for arithmetic: adding an 8-byte
    // header to it in 32 bits gives 0, which would send a parser back instead of past the end.
    const std::pair<const char*, std::vector<std::uint8_t>> bad[] = {
        {"empty", {}},
        {"not RIFF", Bytes().tag("RIFX").u32(0).tag("WAVE").b},
        {"float", riff().fmt(1, 22050, 32, 3).chunk("data", s).b},
        {"12-bit", riff().fmt(1, 22050, 12).chunk("data", s).b},
        {"no channels", riff().fmt(0, 22050, 16).chunk("data", s).b},
        {"rate 0", riff().fmt(1, 0, 16).chunk("data", s).b},
        {"data before fmt", riff().chunk("data", s).fmt(1, 22050, 16).b},
        {"no data", riff().fmt(1, 22050, 16).b},
        {"chunk size near 2^32", riff().fmt(1, 22050, 16).tag("LIST").u32(0xFFFFFFF8).raw(s).b},
        {"fmt cut short", riff().tag("fmt ").u32(16).u16(1).b},
    };
    for (const auto& [name, file] : bad) {
        // Cleared so that a message left by the case before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(parse(file, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // Here the exact wording counts. The last file carries the extensible tag in a chunk of only
    // 16 bytes, so there is no sub-format to read.
    const std::pair<std::vector<std::uint8_t>, std::string> reasons[] = {
        {riff().fmt(1, 22050, 32, 3).chunk("data", s).b,
         "the samples are not PCM (format tag 0x0003)"},
        {extensible(32, 3).chunk("data", s).b,
         "the samples are not PCM (an extensible format of another kind)"},
        {riff().fmt(1, 22050, 24, 0xFFFE).chunk("data", s).b,
         "the extensible \"fmt \" chunk is cut short"},
    };
    for (const auto& [file, reason] : reasons) {
        EXPECT_FALSE(parse(file, error));
        EXPECT_EQ(error, reason);
    }
}

TEST(AudioWaveFile, ConversionMixesChannelsScalesBitsAndChangesTheRate) {
    // The format lists channels, bits, rate, while fmt() takes the rate before the bits. Each
    // frame becomes the mean of its channels: (100 + 300) / 2 = 200.
    device::WaveData stereo{{2, 16, 22050}, le16({100, 300, -1000, -3000})};
    EXPECT_EQ(device::to_voice_samples(stereo), (std::vector<std::int16_t>{200, -2000}));

    // 8-bit samples are unsigned around 0x80, so 0xFF is 127 steps above silence and 0x00 is 128
    // below; each step is worth 256.
    device::WaveData eight{{1, 8, 22050}, {0x80, 0xFF, 0x00}};
    EXPECT_EQ(device::to_voice_samples(eight),
              (std::vector<std::int16_t>{0, 127 * 256, -128 * 256}));

    // The two upper bytes of each sample are kept: 00 34 12 is 0x123400 and gives 0x1234, and 00
    // 00 80 is the lowest value there is.
    device::WaveData twenty_four{{1, 24, 22050}, {0x00, 0x34, 0x12, 0x00, 0x00, 0x80}};
    EXPECT_EQ(device::to_voice_samples(twenty_four), (std::vector<std::int16_t>{0x1234, -32768}));

    // Half the rate takes every second sample, at positions 0, 2 and 4.
    device::WaveData fast{{1, 16, 44100}, le16({0, 10, 20, 30, 40, 50})};
    EXPECT_EQ(device::to_voice_samples(fast), (std::vector<std::int16_t>{0, 20, 40}));

    // Twice the rate puts a midpoint between neighbours. The last sample has no neighbour to its
    // right, so it is repeated.
    device::WaveData slow{{1, 16, 11025}, le16({0, 100, 200})};
    EXPECT_EQ(device::to_voice_samples(slow),
              (std::vector<std::int16_t>{0, 50, 100, 150, 200, 200}));

    device::WaveData same{{1, 16, 22050}, le16({7, -7, 32767})};
    EXPECT_EQ(device::to_voice_samples(same), (std::vector<std::int16_t>{7, -7, 32767}));
}

TEST(AudioWaveFile, WriterKeepsTheFileCompleteAfterEveryAppend) {
    test_support::TempDeviceRoot root;
    const std::string path = root.path() + "/sound.wav";
    device::WaveWriter writer;
    ASSERT_TRUE(writer.open(path, {1, 16, 22050}));
    const auto first = le16({1, 2, 3});
    ASSERT_TRUE(writer.append(first.data(), first.size()));
    std::string error;
    // Read while the writer is still open: the sizes in the header must already match the data
    // after the first append, not only after close().
    auto half = device::read_wave_file(path, error);
    ASSERT_TRUE(half) << error;
    EXPECT_EQ(half->samples, first);
    const auto second = le16({4, 5});
    ASSERT_TRUE(writer.append(second.data(), second.size()));
    writer.close();
    auto whole = device::read_wave_file(path, error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(whole->format, (AudioFormat{1, 16, 22050}));
    EXPECT_EQ(whole->samples, le16({1, 2, 3, 4, 5}));
    EXPECT_FALSE(device::read_wave_file(root.path() + "/missing.wav", error));
    EXPECT_NE(error.find("missing.wav"), std::string::npos);
}

} // namespace
