/*
 * Drives the audio service the way a program does, over the descriptor that `open_stream` returns.
 * Each packet is a tag byte with optional data behind it: the client sends commands and sound, and
 * the service answers with captured samples, counts of played bytes or an acknowledgement.
 * `Client` wraps that exchange, so the tests read as a sequence of commands and expected answers.
 * Each test makes its own service, then its clients, which therefore close their descriptors
 * before the service is destroyed.
 */
#include "device/server/audio_service.h"
#include "device/server/audio_wave_file.h"
#include "device/server/device_log.h"

#include "platform/src/wave/audio_wire.h"
#include "platform/wave.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace tag = platform::wave::audio_wire;
using device::AudioFormat;
using device::AudioMode;
using device::AudioService;

// Mono with 16 bits, so two bytes a sample, and 2205 samples last 100 ms.
constexpr AudioFormat kVoice{1, 16, 22050};

// A program's end of one stream.
class Client {
public:
    // Takes over the descriptor and closes it at the end of the scope. The -1 of a refused open is
    // accepted and left alone.
    explicit Client(int fd) : fd_(fd) {}
    ~Client() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void send(std::uint8_t what, const std::vector<std::uint8_t>& bytes = {}) {
        std::vector<std::uint8_t> packet{what};
        packet.insert(packet.end(), bytes.begin(), bytes.end());
        // Tag and data go out in a single call because the other side is read packet by packet.
        // With MSG_NOSIGNAL a closed peer shows up as a failed check instead of a SIGPIPE that
        // ends the test program.
        ASSERT_EQ(::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
    }
    // The next packet; nothing once the device has gone quiet for the guard time.
    std::optional<std::vector<std::uint8_t>> receive() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            return std::nullopt;
        // One recv has to take a whole packet, so the buffer has the largest size first and is cut
        // to what came.
        std::vector<std::uint8_t> packet(tag::kMaxPacket);
        const ssize_t n = ::recv(fd_, packet.data(), packet.size(), 0);
        if (n <= 0)
            return std::nullopt;
        packet.resize(std::size_t(n));
        return packet;
    }
    // Captured bytes until `count` have come.
    std::vector<std::uint8_t> captured(std::size_t count) {
        // Whole packets are kept without their tag byte, so the result can be longer than `count`.
        // It is shorter only when the stream ended or went quiet.
        std::vector<std::uint8_t> out;
        while (out.size() < count) {
            auto p = receive();
            if (!p)
                break;
            EXPECT_EQ((*p)[0], tag::captured);
            out.insert(out.end(), p->begin() + 1, p->end());
        }
        return out;
    }
    // Played counts until `count` bytes are played; an answer in between is returned at once.
    std::size_t played(std::size_t count, std::uint8_t* answer = nullptr) {
        // Each packet carries a 32-bit count that is added to the total, not a running total.
        // `answer` is left untouched when no other packet arrives, so callers set it beforehand.
        std::size_t total = 0;
        while (total < count) {
            auto p = receive();
            if (!p)
                break;
            if ((*p)[0] != tag::played) {
                if (answer)
                    *answer = (*p)[0];
                break;
            }
            std::uint32_t n;
            std::memcpy(&n, p->data() + 1, 4);
            total += n;
        }
        return total;
    }

private:
    int fd_;
};

std::vector<std::uint8_t> samples_le(std::size_t count, int first) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        // `count` is in samples, and each gives two bytes, low byte first: 300 becomes 44, 1.
        // Values wrap after 65535.
        const auto v = std::uint16_t(first + int(i));
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    }
    return out;
}

class AudioServiceThreads : public ::testing::Test {
protected:
    // Declared before the log, whose file lies inside it, so the folder is made first and removed
    // last.
    test_support::TempDeviceRoot root;
    device::DeviceLog log{root.path() + "/device.log"};
};

TEST_F(AudioServiceThreads, WithoutSoundEveryOpenFails) {
    AudioService audio(AudioMode::none, log);
    std::uint32_t result = 0;
    EXPECT_EQ(audio.open_stream(true, kVoice, "test", result), -1);
    EXPECT_EQ(result, std::uint32_t(MMSYSERR_NODRIVER));
    EXPECT_EQ(audio.open_stream(false, kVoice, "test", result), -1);
    EXPECT_EQ(audio.script(), nullptr);
}

TEST_F(AudioServiceThreads, AskedForTheDesktopsSoundWithoutOneTheTerminalIsToldAtOnce) {
    // Set before the service is made, so that SDL finds no usable driver, and unset below so that
    // later tests in this process are not affected.
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    ::testing::internal::CaptureStderr();
    {
        AudioService audio(AudioMode::sdl, log);
        std::uint32_t result = 0;
        EXPECT_EQ(audio.open_stream(true, kVoice, "test", result), -1);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(said.find("talkmesh-device: no sound on this machine"), std::string::npos) << said;
}

TEST_F(AudioServiceThreads, MicrophoneRecordsOnlyItsOwnFormat) {
    AudioService audio(AudioMode::scripted, log);
    std::uint32_t result = 0;
    EXPECT_EQ(audio.open_stream(false, {2, 16, 22050}, "test", result), -1);
    EXPECT_EQ(result, std::uint32_t(WAVERR_BADFORMAT));
    EXPECT_EQ(audio.open_stream(false, {1, 8, 22050}, "test", result), -1);
}

TEST_F(AudioServiceThreads, ScriptedMicrophonePlaysTheQueueThenSilenceWhileRecording) {
    AudioService audio(AudioMode::scripted, log);
    // The values run from 1 to 2205, so no scripted sample can be mistaken for the silence that
    // follows.
    std::vector<std::int16_t> script(2205);
    for (std::size_t i = 0; i < script.size(); ++i)
        script[i] = std::int16_t(i + 1);
    audio.script()->queue(script);

    // Begins at 1 so that the 0 asserted below must have been written by `open_stream`.
    std::uint32_t result = 1;
    Client in(audio.open_stream(false, kVoice, "test", result));
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(audio.microphone_position(), 0u); // nobody records: the microphone stands
    in.send(tag::start);
    // 3000 samples are 6000 bytes: the 4410 of the script, then 1590 that must be zero.
    const auto bytes = in.captured(2 * 3000);
    ASSERT_GE(bytes.size(), 6000u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4410), samples_le(2205, 1));
    EXPECT_TRUE(std::all_of(bytes.begin() + 4410, bytes.begin() + 6000,
                            [](std::uint8_t b) { return b == 0; }));
    in.send(tag::stop);
    // Whatever was captured before the stop comes first, then the answer.
    std::size_t total = bytes.size();
    for (;;) {
        auto p = in.receive();
        ASSERT_TRUE(p);
        if ((*p)[0] == tag::stopped)
            break;
        // The tag byte is not sound. The sum is halved below because the position counts samples,
        // silence included.
        total += p->size() - 1;
    }
    EXPECT_EQ(audio.microphone_position(), total / 2);
    in.send(tag::close);
    EXPECT_EQ((*in.receive())[0], tag::closed);
}

TEST_F(AudioServiceThreads, SpeakerPlaysWhatIsWrittenIntoTheLogAndCountsIt) {
    AudioService audio(AudioMode::scripted, log);
    std::string error;
    ASSERT_TRUE(audio.speaker_log().set_folder(root.path() + "/heard", error));
    std::uint32_t result = 1;
    Client out(audio.open_stream(true, kVoice, "test", result));
    ASSERT_EQ(result, 0u);
    const auto sound = samples_le(2205, 100); // 100 ms
    out.send(tag::data, sound);
    EXPECT_EQ(out.played(sound.size()), sound.size());
    out.send(tag::close);
    std::uint8_t answer = 0;
    // The counts for the sound were all read above, so this call only fetches the answer to the
    // close. The file is read after that answer.
    out.played(1, &answer);
    EXPECT_EQ(answer, tag::closed);

    auto heard = device::read_wave_file(root.path() + "/heard/sound-0001.wav", error);
    ASSERT_TRUE(heard) << error;
    EXPECT_EQ(heard->format, kVoice);
    EXPECT_EQ(heard->samples, sound);
}

TEST_F(AudioServiceThreads, ResetDropsWhatIsUnplayedAndAnswersAfterTheLastCount) {
    AudioService audio(AudioMode::scripted, log);
    std::uint32_t result = 1;
    Client out(audio.open_stream(true, {2, 16, 44100}, "test", result));
    ASSERT_EQ(result, 0u);
    // 441000 stereo frames are 882000 samples or 1764000 bytes. They go out as 26 packets of 65536
    // bytes and one of 60064.
    const auto ten_seconds = samples_le(2 * 441000, 0);
    for (std::size_t at = 0; at < ten_seconds.size(); at += 65536)
        out.send(tag::data, std::vector<std::uint8_t>(
                                ten_seconds.begin() + std::ptrdiff_t(at),
                                ten_seconds.begin() +
                                    std::ptrdiff_t(std::min(at + 65536, ten_seconds.size()))));
    out.send(tag::reset);
    std::uint8_t answer = 0;
    // The limit is the full length, so the loop stops at the reset answer only if less than that
    // was played.
    const std::size_t played = out.played(2 * 2 * 441000, &answer);
    EXPECT_EQ(answer, tag::reset_done);
    EXPECT_LT(played, 2u * 2 * 441000);
    // Paused, nothing plays; restarted, the next sound plays.
    out.send(tag::pause);
    // 441 stereo frames, 10 ms or 1764 bytes, which must all be counted after the restart.
    out.send(tag::data, samples_le(2 * 441, 0));
    out.send(tag::restart);
    EXPECT_EQ(out.played(4 * 441), 4u * 441);
}

TEST_F(AudioServiceThreads, ProgramThatGoesAwayEndsItsStream) {
    AudioService audio(AudioMode::scripted, log);
    std::uint32_t result = 1;
    {
        Client in(audio.open_stream(false, kVoice, "gone", result));
        in.send(tag::start);
        // Shows that recording was under way. The client then goes out of scope without a stop or
        // close, so the service can learn of it only from the closed descriptor.
        in.captured(100);
    }
    // A new recorder starts the microphone again from a standstill.
    Client again(audio.open_stream(false, kVoice, "next", result));
    // Read before the start, while the microphone stands, because the position need not be 0 after
    // the first recorder.
    const std::uint64_t position = audio.microphone_position();
    again.send(tag::start);
    EXPECT_GE(again.captured(200).size(), 200u);
    EXPECT_GT(audio.microphone_position(), position);
}

} // namespace
