/*
 * Tests the WAV writer and reader, against each other and against files built by hand. Writer
 * tests push buffers from a ListSource and then inspect the file on the host; reader tests pull
 * blocks, seek or push to a consumer, over a real file or over bytes in memory. Wherever nodes are
 * linked with set_consumer, the links are cleared before the nodes are destroyed. A written file
 * is read back only after its writer is gone.
 */
#include "voice/wave_file_source.h"
#include "voice/wave_file_writer.h"

#include "foundation/file.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/memory_resource.h"
#include "tests/voice/pcm_test_nodes.h"
#include "tests/voice/wave_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using voice::PcmBuffer;
using voice::WaveFileSource;
using voice::WaveFileWriter;
using voice_test::bytes_of;
using voice_test::canonical_wave;
using voice_test::CollectingConsumer;
using voice_test::counting_buffer;
using voice_test::counting_bytes;
using voice_test::WaveBytes;

// The source owns the in-memory resource, so the bytes live as long as the source does.
std::unique_ptr<WaveFileSource> source_of(std::vector<uint8_t> bytes) {
    return std::make_unique<WaveFileSource>(
        std::make_unique<voice_test::MemoryResource>(std::move(bytes)));
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is made unsigned before the shift, since a value of 128 or more moved up by 24
    // bits does not fit a signed int. The caller must make sure that four bytes exist at the
    // offset.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// Reads everything a source gives in blocks of `frames`.
std::vector<uint8_t> drain(WaveFileSource& source, int frames, std::vector<int>* sizes = nullptr) {
    std::vector<uint8_t> out;
    // The bound turns a source that never runs dry into a failed comparison instead of a hang. The
    // sizes recorded are in bytes, although the request is in frames.
    for (int guard = 0; guard < 100000; ++guard) {
        const PcmBuffer b = source.get_data(frames);
        if (b.is_empty())
            break;
        if (sizes)
            sizes->push_back(b.size());
        const auto part = bytes_of(b);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

class WaveFiles : public ::testing::Test {
protected:
    std::vector<uint8_t> host_file(const std::string& handheld) {
        // A file that does not open gives an empty vector, not an error, so tests check the size
        // or content afterwards.
        std::ifstream in(root.host_path(handheld), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
    }
    void put_host_file(const std::string& handheld, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(
            std::filesystem::path(root.host_path(handheld)).parent_path());
        std::ofstream out(root.host_path(handheld), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool exists(const std::string& handheld) {
        return std::filesystem::exists(root.host_path(handheld));
    }
    // Pushes buffers through a writer, as training stores a recording.
    void write_wave(const std::u16string& path, const std::vector<PcmBuffer>& buffers,
                    CollectingConsumer* next = nullptr) {
        // The writer is declared after the pusher and so is destroyed first; clearing the links
        // below keeps the pusher from pointing at a dead writer. The writer goes when this
        // function returns, so callers see the finished file.
        voice_test::ListSource pusher;
        WaveFileWriter writer(path);
        pusher.set_consumer(&writer);
        if (next)
            writer.set_consumer(next);
        for (const auto& b : buffers)
            pusher.feed_consumer(b);
        writer.set_consumer(nullptr);
        pusher.set_consumer(nullptr);
    }

    test_support::TempDeviceRoot root;
};

TEST_F(WaveFiles, WriterWithoutAnyBufferCreatesNoFile) {
    { WaveFileWriter writer(u"\\Temp\\none.wav"); }
    EXPECT_FALSE(exists("/Temp/none.wav"));
    // A buffer without a frame size is no audio and creates nothing either.
    write_wave(u"\\Temp\\none.wav", {PcmBuffer()});
    EXPECT_FALSE(exists("/Temp/none.wav"));
}

TEST_F(WaveFiles, OneSecondBufferMakesTheCanonicalFile) {
    CollectingConsumer next;
    // 44,100 bytes are 22,050 frames of 2 bytes, one second at the voice format's rate.
    const PcmBuffer second = counting_buffer(44100, 3);
    write_wave(u"\\Temp\\one.wav", {second}, &next);

    const auto file = host_file("/Temp/one.wav");
    // 44 header bytes plus 44,100 of samples. The RIFF size checked next is 8 less, as it leaves
    // out the RIFF tag and the size field itself.
    ASSERT_EQ(file.size(), 44144u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(le32(file, 4), 44136u);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1u);
    EXPECT_EQ(le16(file, 22), 1u);
    EXPECT_EQ(le32(file, 24), 22050u);
    EXPECT_EQ(le32(file, 28), 44100u);
    EXPECT_EQ(le16(file, 32), 2u);
    EXPECT_EQ(le16(file, 34), 16u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(le32(file, 40), 44100u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), bytes_of(second));
    // The buffer went on unchanged.
    ASSERT_EQ(next.count(), 1);
    EXPECT_EQ(bytes_of(next.received()[0]), bytes_of(second));
}

TEST_F(WaveFiles, BuffersOfAnotherFormatAreLeftOutSilently) {
    const voice::PcmFormat stereo{2, 16, 22050};
    // The first buffer sets the format of the file. The 40 stereo bytes in the middle are dropped
    // while the mono buffer after them is still taken, so one mismatch does not stop the writer
    // and 150 bytes remain.
    write_wave(u"\\Temp\\mixed.wav",
               {counting_buffer(100, 0), counting_buffer(40, 9, stereo), counting_buffer(50, 100)});
    WaveFileSource source(u"\\Temp\\mixed.wav");
    ASSERT_TRUE(source.is_ok());
    EXPECT_EQ(source.channels(), 1u);
    auto expected = counting_bytes(100, 0);
    const auto tail = counting_bytes(50, 100);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(drain(source, 1000), expected);
}

TEST_F(WaveFiles, WriterStatusAndCountsFollowWhatWasWritten) {
    voice_test::ListSource pusher;
    auto writer = std::make_unique<WaveFileWriter>(u"\\Temp\\count.wav");
    pusher.set_consumer(writer.get());
    // The writer reports success before it has received anything, as no file is created until the
    // first buffer with a format arrives.
    EXPECT_TRUE(writer->is_ok());
    pusher.feed_consumer(counting_buffer(8820));
    pusher.feed_consumer(counting_buffer(8820));
    EXPECT_TRUE(writer->is_ok());
    EXPECT_EQ(writer->data_bytes(), 17640u);
    // 22,050 samples a second times 16 bits.
    EXPECT_EQ(writer->bit_rate(), 352800u);
    pusher.set_consumer(nullptr);
    // Destroying the writer comes before reading the file, so the sizes in the header are checked
    // in their final state. The pusher was unlinked first because it would otherwise keep a
    // pointer to the destroyed writer.
    writer.reset();
    const auto file = host_file("/Temp/count.wav");
    EXPECT_EQ(le32(file, 40), 17640u);
    EXPECT_EQ(le32(file, 4), 17640u + 36);
}

TEST_F(WaveFiles, WriterThatCannotCreateItsFileStopsButPassesBuffersOn) {
    CollectingConsumer next;
    voice_test::ListSource pusher;
    WaveFileWriter writer(u"\\No such folder\\x.wav");
    pusher.set_consumer(&writer);
    writer.set_consumer(&next);
    // The first push meets the failure and the second one meets a writer that has already failed.
    // Both must reach the next consumer, so a recording that cannot be stored does not cut off the
    // rest of the chain.
    pusher.feed_consumer(counting_buffer(10));
    pusher.feed_consumer(counting_buffer(10));
    EXPECT_FALSE(writer.is_ok());
    EXPECT_EQ(next.count(), 2);
    writer.set_consumer(nullptr);
    pusher.set_consumer(nullptr);
}

TEST_F(WaveFiles, OneSecondFileIsPulledInBlocksOf16384And5666Frames) {
    const auto samples = counting_bytes(44100, 1);
    put_host_file("/Temp/a.wav", canonical_wave(samples));
    WaveFileSource source(u"\\Temp\\a.wav");
    ASSERT_TRUE(source.is_ok());
    EXPECT_EQ(source.error(), nullptr);
    EXPECT_EQ(source.channels(), 1u);
    EXPECT_EQ(source.bits_per_sample(), 16u);
    EXPECT_EQ(source.sample_rate(), 22050u);
    EXPECT_EQ(source.bit_rate(), 352800u);
    EXPECT_EQ(source.data_length(), 44100);
    EXPECT_DOUBLE_EQ(source.duration(), 1.0);
    EXPECT_FALSE(source.is_done());

    std::vector<int> sizes;
    EXPECT_EQ(drain(source, 16384, &sizes), samples);
    // 16,384 frames are 32,768 bytes, which leaves 11,332 bytes, or 5,666 frames, for the second
    // block.
    EXPECT_EQ(sizes, (std::vector<int>{32768, 11332}));
    EXPECT_TRUE(source.is_done());
    // At the end: a zero-length buffer that still carries the format.
    const PcmBuffer end = source.get_data(16384);
    EXPECT_EQ(end.size(), 0);
    EXPECT_EQ(end.format(), voice::kVoiceFormat);
}

TEST_F(WaveFiles, RoundTripKeepsFormatAndSamples) {
    // Frame sizes of 2, 4, 1 and 6 bytes, so that rounding to whole frames is tried with more than
    // the usual two. All four use the same path, and the exact comparison shows that a new writer
    // replaces the older file.
    const voice::PcmFormat formats[] = {
        {1, 16, 22050}, {2, 16, 44100}, {1, 8, 8000}, {2, 24, 48000}};
    for (const auto& f : formats) {
        const int bytes = static_cast<int>(f.block_align()) * 1000;
        write_wave(u"\\Temp\\rt.wav", {counting_buffer(bytes, 0, f), counting_buffer(bytes, 7, f)});
        WaveFileSource source(u"\\Temp\\rt.wav");
        ASSERT_TRUE(source.is_ok()) << f.channels << "/" << f.bits_per_sample;
        EXPECT_EQ(
            (voice::PcmFormat{source.channels(), source.bits_per_sample(), source.sample_rate()}),
            f);
        auto expected = counting_bytes(size_t(bytes), 0);
        const auto second = counting_bytes(size_t(bytes), 7);
        expected.insert(expected.end(), second.begin(), second.end());
        // 333 does not divide the 2,000 frames, so the last read is a short block of 2 frames.
        EXPECT_EQ(drain(source, 333), expected);
    }
}

TEST_F(WaveFiles, LastBlockIsWhatIsLeft) {
    // get_data(16384) with 10,000 bytes left gives those 10,000 bytes, then a zero-length block.
    auto source = source_of(canonical_wave(counting_bytes(10000)));
    // Counted in bytes: 10,000 bytes are 5,000 frames, fewer than were asked for.
    EXPECT_EQ(source->get_data(16384).size(), 10000);
    EXPECT_EQ(source->get_data(16384).size(), 0);
    EXPECT_EQ(source->get_data(-4).size(), 0);
}

struct LayoutCase {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> samples;
};

TEST_F(WaveFiles, ValidLayoutsReadTheirSamples) {
    const auto s = counting_bytes(40, 1);
    const auto s_odd = counting_bytes(41, 1);
    // The cases built with riff() carry a RIFF size of 0, so the reader must find its way by the
    // chunks and not by that total. A data size of 0 stands for the rest of the file if bytes
    // follow, and for no samples if none do. A size beyond the end is cut to what is there.
    const LayoutCase cases[] = {
        {"canonical", canonical_wave(s), s},
        {"18-byte fmt", WaveBytes().riff().fmt(1, 22050, 16, 18).data(s).bytes, s},
        {"odd 17-byte fmt with its pad byte",
         WaveBytes().riff().fmt(1, 22050, 16, 17).data(s).bytes, s},
        {"LIST before data",
         WaveBytes().riff().fmt(1, 22050, 16).chunk("LIST", counting_bytes(30)).data(s).bytes, s},
        {"odd chunk before data is padded",
         WaveBytes().riff().fmt(1, 22050, 16).chunk("junk", counting_bytes(7)).data(s).bytes, s},
        {"chunks after data",
         WaveBytes().riff().fmt(1, 22050, 16).data(s).chunk("LIST", counting_bytes(12, 200)).bytes,
         s},
        {"data size 0 takes the rest of the file",
         WaveBytes().riff().fmt(1, 22050, 16).tag("data").u32(0).raw(s).bytes, s},
        {"data size beyond the end keeps the tail",
         WaveBytes().riff().fmt(1, 22050, 16).tag("data").u32(0xFFFFFFF0).raw(s).bytes, s},
        {"a trailing half frame is left out",
         WaveBytes().riff().fmt(1, 22050, 16).data(s_odd).bytes, s},
        {"empty data", WaveBytes().riff().fmt(1, 22050, 16).data({}).bytes, {}},
    };
    for (const auto& c : cases) {
        auto source = source_of(c.file);
        ASSERT_TRUE(source->is_ok()) << c.name << ": " << source->error();
        EXPECT_EQ(source->data_length(), static_cast<int>(c.samples.size())) << c.name;
        // Seven frames are 14 bytes, so 40 bytes arrive as 14, 14 and 12 and block edges do not
        // line up with the end.
        EXPECT_EQ(drain(*source, 7), c.samples) << c.name;
        EXPECT_TRUE(source->is_done()) << c.name;
    }
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> file;
};

TEST_F(WaveFiles, MalformedFilesAreRefusedWithAReason) {
    const auto s = counting_bytes(20);
    // A function rather than a value, so each case extends a fresh builder and none inherits
    // chunks from another.
    const auto fmt_ok = [] { return WaveBytes().riff().fmt(1, 22050, 16); };
    // The cases aim at one rule each and keep the other fields consistent: 40 bits come with a
    // matching frame size of 5, and zero bits with a nonzero one. The two huge chunk sizes try
    // 32-bit overflow: 0xFFFFFFF8 plus the 8-byte chunk header wraps to 0, which could send a
    // reader back to the same chunk for ever, and 0xFFFFFFFF plus its pad byte wraps to 0 as well.
    const BadCase cases[] = {
        {"empty", {}},
        {"not RIFF", WaveBytes().tag("RIFX").u32(0).tag("WAVE").fmt(1, 22050, 16).data(s).bytes},
        {"not WAVE", WaveBytes().tag("RIFF").u32(0).tag("AVI ").fmt(1, 22050, 16).data(s).bytes},
        {"LIST before fmt",
         WaveBytes().riff().chunk("LIST", {1, 2}).fmt(1, 22050, 16).data(s).bytes},
        {"fmt shorter than 16", WaveBytes().riff().tag("fmt ").u32(14).zeros(14).data(s).bytes},
        {"header cut in fmt", WaveBytes().riff().tag("fmt ").u32(16).u16(1).u16(1).bytes},
        {"fmt size past the end", WaveBytes()
                                      .riff()
                                      .tag("fmt ")
                                      .u32(0xFFFFFFFF)
                                      .u16(1)
                                      .u16(1)
                                      .u32(22050)
                                      .u32(44100)
                                      .u16(2)
                                      .u16(16)
                                      .data(s)
                                      .bytes},
        {"float samples", WaveBytes().riff().fmt(1, 22050, 32, 16, 3).data(s).bytes},
        {"extensible", WaveBytes().riff().fmt(1, 22050, 16, 40, 0xFFFE).data(s).bytes},
        {"no channels", WaveBytes().riff().fmt(0, 22050, 16).data(s).bytes},
        {"zero bits", WaveBytes().riff().fmt(1, 22050, 0, 16, 1, 2).data(s).bytes},
        {"40 bits", WaveBytes().riff().fmt(1, 22050, 40).data(s).bytes},
        {"zero rate", WaveBytes().riff().fmt(1, 0, 16).data(s).bytes},
        {"zero block align", WaveBytes().riff().fmt(1, 22050, 16, 16, 1, 0).data(s).bytes},
        {"wrong block align", WaveBytes().riff().fmt(2, 22050, 16, 16, 1, 2).data(s).bytes},
        {"no data chunk", fmt_ok().chunk("LIST", {1, 2, 3, 4}).bytes},
        {"chunk size near 2^32", fmt_ok().tag("LIST").u32(0xFFFFFFF8).zeros(64).data(s).bytes},
        {"chunk size 2^32 - 1", fmt_ok().tag("LIST").u32(0xFFFFFFFF).zeros(64).data(s).bytes},
        {"chunk runs past the end", fmt_ok().tag("LIST").u32(100).zeros(10).data(s).bytes},
        {"cut in a chunk id", fmt_ok().tag("LIST").u32(2).zeros(2).raw({'d', 'a'}).bytes},
    };
    for (const auto& c : cases) {
        auto source = source_of(c.file);
        EXPECT_FALSE(source->is_ok()) << c.name;
        ASSERT_NE(source->error(), nullptr) << c.name;
        // A refused source must look like one that has ended: done, no data, zero length and a
        // failed push. A caller that skips the status check then stops instead of looping.
        EXPECT_TRUE(source->is_done()) << c.name;
        EXPECT_TRUE(source->get_data(100).is_empty()) << c.name;
        EXPECT_EQ(source->data_length(), 0) << c.name;
        EXPECT_FALSE(source->push_bytes(100)) << c.name;
        // Whatever part of the header was read, no unit conversion divides by zero.
        const double seconds = source->bytes_to_seconds(100);
        EXPECT_TRUE(std::isfinite(seconds) && seconds >= 0) << c.name << ": " << seconds;
        EXPECT_EQ(source->duration(), 0.0) << c.name;
        EXPECT_EQ(source->position_seconds(), 0.0) << c.name;
    }
    // A header without a sample rate or a frame size converts every byte count to 0 seconds.
    for (const std::vector<uint8_t>& file :
         {WaveBytes().riff().fmt(1, 0, 16).data(s).bytes,
          WaveBytes().riff().fmt(1, 22050, 16, 16, 1, 0).data(s).bytes}) {
        // These two headers would put a zero into the bytes-per-second divisor, so the answer has
        // to be exactly 0 and not merely finite.
        auto source = source_of(file);
        EXPECT_EQ(source->bytes_to_seconds(100), 0.0);
    }
}

TEST_F(WaveFiles, MissingFileIsRefused) {
    WaveFileSource source(u"\\Temp\\missing.wav");
    EXPECT_FALSE(source.is_ok());
    // Pins the wording of the error, so rephrasing it in the reader means changing this line.
    EXPECT_STREQ(source.error(), "the file does not open");
    EXPECT_TRUE(source.get_data(10).is_empty());
}

TEST_F(WaveFiles, FileCutShortWhileReadingKeepsTheFramesThatArrivedThenEnds) {
    // The header promises more than the reader can deliver at the moment of reading.
    class Shrinking : public voice_test::MemoryResource {
    public:
        using MemoryResource::MemoryResource;
        int read(void* buffer, int count) override {
            // Reads that start in the 44-byte header pass untouched, so opening succeeds and the
            // shortage appears only with the samples.
            if (tell() >= 44 && count > 11)
                count = 11; // an odd count: five whole frames arrive
            return MemoryResource::read(buffer, count);
        }
    };
    auto source = std::make_unique<WaveFileSource>(
        std::make_unique<Shrinking>(canonical_wave(counting_bytes(40))));
    ASSERT_TRUE(source->is_ok());
    // Asks for 20 frames, or 40 bytes, and receives 11. The odd byte is dropped and 10 bytes are
    // handed over; the short read then marks the source as failed, so no later call tries again.
    const PcmBuffer first = source->get_data(20);
    EXPECT_EQ(bytes_of(first), counting_bytes(10));
    EXPECT_FALSE(source->is_ok());
    EXPECT_TRUE(source->is_done());
    EXPECT_TRUE(source->get_data(20).is_empty());
}

TEST_F(WaveFiles, SeekingLandsOnWholeFramesInsideTheSamples) {
    auto source = source_of(canonical_wave(counting_bytes(44100)));
    // An odd offset would split a sample, so it is rounded down to 1,000. The byte there is 1000
    // modulo 256, which is 232.
    EXPECT_TRUE(source->seek_bytes(1001));
    EXPECT_EQ(source->position(), 1000);
    EXPECT_EQ(source->get_data(1).data.data()[0], static_cast<uint8_t>(1000));
    // Offsets outside the samples are moved to the nearest end and still count as success; landing
    // on the far end also makes the source done.
    EXPECT_TRUE(source->seek_bytes(-50));
    EXPECT_EQ(source->position(), 0);
    EXPECT_TRUE(source->seek_bytes(1 << 30));
    EXPECT_EQ(source->position(), 44100);
    EXPECT_TRUE(source->is_done());
    // Half a second at 44,100 bytes a second is byte 22,050, counted from the first sample and not
    // from the start of the file.
    EXPECT_TRUE(source->seek_seconds(0.5));
    EXPECT_EQ(source->position(), 22050);
    EXPECT_DOUBLE_EQ(source->position_seconds(), 0.5);
    EXPECT_EQ(source->seconds_to_bytes(0.2), 8820);
    EXPECT_EQ(source->seconds_to_bytes(1e12), 2147483646); // clamped, a whole frame
    EXPECT_EQ(source->seconds_to_bytes(-1), 0);
    EXPECT_DOUBLE_EQ(source->bytes_to_seconds(8820), 0.2);
}

TEST_F(WaveFiles, PushSendsBlocksOfAtMost5000FramesToTheConsumer) {
    auto source = source_of(canonical_wave(counting_bytes(30000)));
    CollectingConsumer consumer;
    source->set_consumer(&consumer);
    EXPECT_TRUE(source->push_bytes(24000)); // 12,000 frames: 5,000 + 5,000 + 2,000
    std::vector<int> sizes;
    for (const auto& b : consumer.received())
        sizes.push_back(b.frames());
    EXPECT_EQ(sizes, (std::vector<int>{5000, 5000, 2000}));
    // Rounds down to zero frames and returns true: asking for too little is not the same as
    // running out.
    EXPECT_TRUE(source->push_bytes(1)); // less than a frame: nothing to do
    // More than is left: what is left arrives, and the push reports running out.
    EXPECT_FALSE(source->push_seconds(1.0));
    // The earlier push left 6,000 bytes, while one second asks for 44,100. The false result
    // therefore does not mean that nothing was sent, and the consumer ends up with all 30,000
    // bytes in order.
    EXPECT_EQ(consumer.all_bytes(), counting_bytes(30000));
    source->set_consumer(nullptr);
}

TEST_F(WaveFiles, AppendingContinuesACanonicalFileAndLeavesOthersAlone) {
    write_wave(u"\\Temp\\grow.wav", {counting_buffer(100, 0)});
    {
        voice_test::ListSource pusher;
        WaveFileWriter writer(u"\\Temp\\grow.wav", true);
        EXPECT_TRUE(writer.is_ok());
        // Opening for append takes the existing length from the file, before any new buffer
        // arrives.
        EXPECT_EQ(writer.data_bytes(), 100u);
        pusher.set_consumer(&writer);
        // The new bytes start at 100, where the first 100 left off, so the grown file must read as
        // one run of 160. The writer is destroyed at the end of the scope, before the file is
        // opened again.
        pusher.feed_consumer(counting_buffer(60, 100));
        pusher.set_consumer(nullptr);
    }
    WaveFileSource grown(u"\\Temp\\grow.wav");
    ASSERT_TRUE(grown.is_ok());
    EXPECT_EQ(drain(grown, 1000), counting_bytes(160));

    // An 18-byte fmt chunk moves the samples from byte 44 to 46. The reader accepts such a file,
    // but the appending writer takes only the canonical layout; it must refuse this one and ignore
    // the buffer pushed to it, leaving the file as it was byte for byte.
    const auto odd = WaveBytes().riff().fmt(1, 22050, 16, 18).data(counting_bytes(8)).bytes;
    put_host_file("/Temp/odd.wav", odd);
    {
        voice_test::ListSource pusher;
        WaveFileWriter writer(u"\\Temp\\odd.wav", true);
        EXPECT_FALSE(writer.is_ok());
        pusher.set_consumer(&writer);
        pusher.feed_consumer(counting_buffer(60));
        pusher.set_consumer(nullptr);
    }
    EXPECT_EQ(host_file("/Temp/odd.wav"), odd);
}

} // namespace
