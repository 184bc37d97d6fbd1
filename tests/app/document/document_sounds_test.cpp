// The Document's sounds and utterance recordings on the process's scripted devices, which play
// only when the test moves them: waiting for a sound, and the microphone cut off while a sound
// plays; the progress of a recording fed the way the microphone feeds it.
#include "tests/app/document/document_fixture.h"

#include "platform/wave_test_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

constexpr int kSoundFrames = 2205; // 0.1 s

std::string short_wave() {
    // One frame is one 16-bit mono sample, so 2205 frames take 4410 bytes.
    std::string data(std::size_t(kSoundFrames) * 2, '\0');
    // Sets just the high byte of each little-endian sample, which gives a sawtooth from 0 to 63 *
    // 256 = 16128. It stays positive and inside the 16-bit range, and it is not silence.
    for (int i = 0; i < kSoundFrames; ++i)
        data[std::size_t(i) * 2 + 1] = char(i % 64);
    // These copy the number's bytes as they lie in memory, which matches the wave format's
    // little-endian fields on a little-endian host.
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); };
    // The RIFF size counts what follows it: 36 header bytes and 4410 of data, 4446 in all. 44100
    // is the byte rate, 22050 frames of 2 bytes.
    return "RIFF" + u32(36 + std::uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(22050) + u32(44100) + u16(2) + u16(16) + "data" + u32(std::uint32_t(data.size())) +
           data;
}

// Base class order matters at both ends: the root is ready before the beep is written into it, and
// the Document with its player is gone before the scripted audio is switched back.
class DocumentSounds : public app_test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        app_test::write_host_file(host_path(u"%app_path%/beep.wav"), short_wave());
    }
    void TearDown() override {
        DocumentTest::TearDown();
        PlatformTest_UseDeviceAudio();
    }
    // The player's thread notices the end of a sound on its own; this guards only against a hang.
    static bool wait_for(const std::function<bool()>& done) {
        // The steady clock does not jump when the system time is set, so the limit is a true 60
        // seconds.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(DocumentSounds, WaitingForASoundEndsEvenWhenItCannotFinish) {
    struct Case {
        const char* what;
        const char16_t* path;
        BOOL speaker;
    };
    const Case cases[] = {
        {"a speaker that never plays", u"%app_path%/beep.wav", TRUE},
        {"no speaker", u"%app_path%/beep.wav", FALSE},
        {"a file that does not open", u"%app_path%/missing.wav", TRUE},
    };
    for (const Case& c : cases) {
        // A new player for each: it opens the speaker chosen now.
        document_.reset();
        // The first flag is the microphone, the second the speaker. The script has to be in place
        // before the Document is made, since its player opens the devices found then.
        PlatformTest_UseScriptedAudio(TRUE, c.speaker);
        Document& document = make_document();
        document.play_file(c.path, true); // returns: that is the check
        // Just the first case passes this test: the second has no speaker and the third no
        // readable file. In the first, sound still pending after the return shows that the wait
        // gave up instead of hanging on a speaker that stands still.
        if (c.speaker && document.sound->is_ok()) {
            EXPECT_EQ(PlatformTest_SpeakerStreams(), 1u) << c.what;
            EXPECT_GT(PlatformTest_SpeakerPending(0), 0u) << c.what << ": ended unplayed";
        }
    }
}

TEST_F(DocumentSounds, WaitingForASoundReturnsOnlyOnceItHasBeenPlayed) {
    PlatformTest_UseScriptedAudio(FALSE, TRUE);
    // 221 frames each millisecond is about ten times the real rate of 22.05, so the 0.1 s beep
    // passes in roughly 10 ms or a little more. It must be moving before play_file, which blocks
    // this thread.
    app_test::MovingAudio speaker(221);
    Document& document = make_document();
    document.play_file(u"%app_path%/beep.wav", true);
    // Both values are taken at once after play_file returns and before the speaker is stopped and
    // checked, so a return that came too early shows up as a sound not done or too few bytes.
    const bool done = document.player.is_done();
    // A null buffer of size 0 copies nothing and asks for the amount played, in bytes; hence the
    // comparison with frames * 2.
    const DWORD played = PlatformTest_SpeakerOutput(0, nullptr, 0);
    speaker.stop();
    EXPECT_TRUE(done);
    EXPECT_GE(played, DWORD(kSoundFrames * 2)) << "every sample reached the speaker first";
}

TEST_F(DocumentSounds, RecordingProgressIsTheShareOfTheUtteranceAndStopsAtItsEnd) {
    PlatformTest_UseScriptedAudio(FALSE, TRUE); // the test feeds the recording itself
    Document& document = make_document();
    EXPECT_EQ(document.recording_progress(), 0.0) << "not recording";
    document.start_recording();
    // Hands silence straight to the duration meter, the place where recorded data enters, so the
    // length fed is exact and does not depend on a device's timing.
    const auto feed = [&](int frames) {
        const std::vector<std::uint8_t> silence(std::size_t(frames) * 2, 0);
        document.duration_meter.on_data(voice::PcmBuffer(
            liba::ByteBuffer(int(silence.size()), silence.data()), voice::kVoiceFormat));
    };
    // 24255 / 22050 = 1.1 s, half of the 2.2 s an utterance may last.
    feed(24255); // 1.1 s
    EXPECT_NEAR(document.recording_progress(), 0.5, 1e-9);
    // 24255 + 41895 = 66150 frames, or 3.0 s. Progress stops at 1.0 where the plain share would be
    // 1.36, and the buffer drops the 0.8 s beyond its limit.
    feed(41895); // 3.0 s in all
    EXPECT_EQ(document.recording_progress(), 1.0);
    EXPECT_NEAR(document.record_buffer.seconds(), 2.2, 1e-9) << "the utterance keeps 2.2 s";
    document.stop_recording();
    EXPECT_EQ(document.recording_progress(), 0.0);
}

TEST_F(DocumentSounds, TheMicrophoneIsOffWhileASoundPlaysAndListensAgainAfterIt) {
    PlatformTest_UseScriptedAudio(TRUE, TRUE);
    Document& document = make_document();
    Command magic(TYPE_MAGIC, u"word", u"magic commands/word", 0);
    magic.voice = u"word";
    document.commands.push_back(magic);
    document.user_wants_magic = true;
    // Sets listening going for the command just added; the recorder then feeds air_buffer, which
    // is the state the later checks compare with.
    document.load_magic_tags();
    ASSERT_TRUE(document.is_listening());
    ASSERT_EQ(document.recorder->consumer(), &document.air_buffer);
    EXPECT_EQ(document.process_audio(), -1);
    EXPECT_EQ(document.recorder->consumer(), &document.air_buffer) << "nothing plays";

    // false means the call does not wait, so the polls below run while the beep is still playing.
    document.play_file(u"%app_path%/beep.wav", false);
    // The speaker holds the sound and plays nothing until moved.
    ASSERT_TRUE(wait_for([] { return PlatformTest_SpeakerPending(0) > 0; }));
    ASSERT_FALSE(document.player.is_done());
    EXPECT_EQ(document.process_audio(), -1);
    EXPECT_EQ(document.recorder->consumer(), nullptr) << "cut off at the first poll";
    EXPECT_EQ(document.process_audio(), -1);
    EXPECT_EQ(document.recorder->consumer(), nullptr) << "and while the sound plays";

    // The speaker is moved on again in each pass, because the player's own thread has to run
    // before is_done turns true and may do so at any time.
    ASSERT_TRUE(wait_for([&] {
        PlatformTest_AdvanceAudio(kSoundFrames);
        return document.player.is_done();
    }));
    // A single poll after the end both drops the finished sound and gives the microphone its
    // consumer back.
    EXPECT_EQ(document.process_audio(), -1);
    EXPECT_EQ(document.recorder->consumer(), &document.air_buffer) << "back after the sound";
    EXPECT_EQ(document.sound, nullptr) << "a sound read to its end is dropped";
    EXPECT_TRUE(document.is_listening());
}

} // namespace
