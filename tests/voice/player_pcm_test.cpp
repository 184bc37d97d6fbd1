/*
 * Plays sounds through a PlayerPCM into the scripted speaker and compares what came out with what
 * the source held. A typical test links a source to the player with set_consumer, calls start, and
 * moves the speaker's clock on by hand until is_done reports the end. The player pulls from the
 * source on a thread of its own, so results are polled for, with a time limit, and not expected at
 * once. The death test covers the opposite direction, audio pushed into the player.
 */
#include "voice/player_pcm.h"
#include "voice/wave_file_source.h"

#include "foundation/log.h"
#include "tests/support/fatal_report_log.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/memory_resource.h"
#include "tests/voice/pcm_test_nodes.h"
#include "tests/voice/wave_bytes.h"

#include "platform/wave_test_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using voice::PcmBuffer;
using voice::PlayerPCM;

// Passes pulls on to a source and notes what each returned.
class PullLog : public voice::PcmSource {
public:
    explicit PullLog(voice::PcmSource& inner) : inner_(inner) {}
    PcmBuffer get_data(int n) override {
        PcmBuffer b = inner_.get_data(n);
        // Locked after the inner pull, so the lock is not held while the source works. It guards
        // pulls_ between the player's thread, which pulls, and the test, which reads the log.
        std::lock_guard<std::mutex> guard(mutex_);
        // Frames asked for, then frames returned; a second number of 0 marks a pull that found no
        // more audio.
        pulls_.push_back({n, b.frames()});
        return b;
    }
    std::vector<std::pair<int, int>> pulls() {
        std::lock_guard<std::mutex> guard(mutex_);
        return pulls_;
    }

private:
    // Held by reference, so the inner source must outlive the log.
    voice::PcmSource& inner_;
    std::mutex mutex_;
    std::vector<std::pair<int, int>> pulls_;
};

std::unique_ptr<voice::WaveFileSource> wave_source(std::vector<uint8_t> file) {
    return std::make_unique<voice::WaveFileSource>(
        std::make_unique<voice_test::MemoryResource>(std::move(file)));
}

std::vector<uint8_t> speaker_output(DWORD stream) {
    // The first call, with no room given, only yields the byte count; the second fills a vector of
    // that size.
    std::vector<uint8_t> out(PlatformTest_SpeakerOutput(stream, nullptr, 0));
    PlatformTest_SpeakerOutput(stream, out.data(), static_cast<DWORD>(out.size()));
    return out;
}

class PlayerPcmThreads : public ::testing::Test {
protected:
    // The first flag provides a microphone, the second a speaker. This happens before a test makes
    // its player, so the player meets the scripted devices.
    PlayerPcmThreads() { PlatformTest_UseScriptedAudio(TRUE, TRUE); }
    ~PlayerPcmThreads() override { PlatformTest_UseDeviceAudio(); }

    // Lets the speaker play until the player reports the end of the sound.
    bool play_to_the_end(PlayerPCM& player) {
        const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
        while (!player.is_done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            // 2205 frames are 100 ms of 22,050 Hz sound. The short sleep after each step lets the
            // player's thread refill the speaker and notice the end.
            PlatformTest_AdvanceAudio(2205);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    test_support::TempDeviceRoot root;
};

TEST_F(PlayerPcmThreads, NewPlayerCountsAsDone) {
    PlayerPCM player;
    EXPECT_TRUE(player.is_done());
}

// 44,100 bytes are 22,050 frames. Pulled 16,384 at a time, that gives 16,384, then 22,050 - 16,384
// = 5,666, then 0, which ends the sound.
TEST_F(PlayerPcmThreads, OneSecondFilePlaysInFiveBuffersAndEndsDone) {
    const auto samples = voice_test::counting_bytes(44100, 3);
    auto file = wave_source(voice_test::canonical_wave(samples));
    PullLog source(*file);
    PlayerPCM player;
    source.set_consumer(&player);
    ASSERT_TRUE(player.start());
    // Must hold as soon as start returns. A new player counts as done, so if start left that state
    // in place for a while, play_to_the_end could return before anything was played.
    EXPECT_FALSE(player.is_done());
    ASSERT_TRUE(play_to_the_end(player));
    // The player is declared last and so destroyed first; unlinking here means the source no
    // longer points at it by then.
    source.set_consumer(nullptr);

    EXPECT_EQ(speaker_output(0), samples);
    EXPECT_EQ(PlatformTest_SpeakerStreams(), 1u);
    const auto pulls = source.pulls();
    // A lower bound, as the test does not fix how many further empty pulls the player may make.
    ASSERT_GE(pulls.size(), 3u);
    EXPECT_EQ(pulls[0], std::make_pair(16384, 16384));
    EXPECT_EQ(pulls[1], std::make_pair(16384, 5666));
    EXPECT_EQ(pulls[2], std::make_pair(16384, 0));
}

TEST_F(PlayerPcmThreads, DoneWaitsForTheSpeakerToPlayTheLastFrame) {
    auto file = wave_source(voice_test::canonical_wave(voice_test::counting_bytes(8820)));
    PlayerPCM player;
    file->set_consumer(&player);
    player.start();
    // Wait until the buffer is with the speaker, then play all but the last frame.
    const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
    // The speaker must hold the whole sound before the clock moves; otherwise the step below would
    // not leave exactly one frame over.
    while (PlatformTest_SpeakerPending(0) < 8820 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(PlatformTest_SpeakerPending(0), 8820u);
    // 8,820 bytes are 4,410 frames, so 4,409 leave one frame of two bytes unplayed.
    PlatformTest_AdvanceAudio(4409);
    // Gives the player's thread time to report the end too early, if it were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(player.is_done());
    ASSERT_TRUE(play_to_the_end(player));
    EXPECT_EQ(PlatformTest_SpeakerOutput(0, nullptr, 0), 8820u);
    file->set_consumer(nullptr);
}

TEST_F(PlayerPcmThreads, InvalidSourceEndsAtOnceWithoutOpeningTheSpeaker) {
    // Four bytes that are no wave file, so the source has no audio to give. The zero stream count
    // below shows that the player opens no speaker until it has some.
    auto file = wave_source({'n', 'o', 'p', 'e'});
    PlayerPCM player;
    file->set_consumer(&player);
    player.start();
    ASSERT_TRUE(play_to_the_end(player));
    EXPECT_EQ(PlatformTest_SpeakerStreams(), 0u);
    file->set_consumer(nullptr);
}

TEST_F(PlayerPcmThreads, WithoutASpeakerTheSoundCountsAsDone) {
    // Replaces the fixture's setting before the player exists: a microphone, but no speaker.
    PlatformTest_UseScriptedAudio(TRUE, FALSE);
    auto file = wave_source(voice_test::canonical_wave(voice_test::counting_bytes(44100)));
    PlayerPCM player;
    file->set_consumer(&player);
    player.start();
    ASSERT_TRUE(play_to_the_end(player)); // a caller polling is_done is not left waiting
    // The next sound is tried again.
    auto next = wave_source(voice_test::canonical_wave(voice_test::counting_bytes(100)));
    next->set_consumer(&player);
    player.start();
    ASSERT_TRUE(play_to_the_end(player));
    next->set_consumer(nullptr);
}

TEST_F(PlayerPcmThreads, EachSoundLinkedAndStartedPlaysInTurn) {
    PlayerPCM player;
    for (uint8_t first : {10, 20, 30}) {
        auto file =
            wave_source(voice_test::canonical_wave(voice_test::counting_bytes(20000, first)));
        file->set_consumer(&player);
        player.start();
        ASSERT_TRUE(play_to_the_end(player));
        file->set_consumer(nullptr);
    }
    // One speaker stream for each sound, numbered from 0, so stream 2 holds the third sound, whose
    // bytes count up from 30.
    ASSERT_EQ(PlatformTest_SpeakerStreams(), 3u);
    EXPECT_EQ(speaker_output(2), voice_test::counting_bytes(20000, 30));
}

TEST_F(PlayerPcmThreads, ChangeOfFormatReopensTheSpeaker) {
    const voice::PcmFormat stereo{2, 16, 44100};
    voice_test::ListSource source(
        {voice_test::counting_buffer(8820, 1), voice_test::counting_buffer(400, 2, stereo)});
    PlayerPCM player;
    source.set_consumer(&player);
    player.start();
    ASSERT_TRUE(play_to_the_end(player));
    // The first device closes, the pending stereo block opens the second.
    const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
    // Waits on the second stream itself and not on is_done, until all 400 bytes, 100 stereo frames
    // of four bytes, have been played.
    while ((PlatformTest_SpeakerStreams() < 2 || PlatformTest_SpeakerOutput(1, nullptr, 0) < 400) &&
           std::chrono::steady_clock::now() < give_up) {
        PlatformTest_AdvanceAudio(2205);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(speaker_output(0), voice_test::bytes_of(voice_test::counting_buffer(8820, 1)));
    // The expected buffer is built in the default format, which does no harm because only the
    // bytes are compared.
    EXPECT_EQ(speaker_output(1), voice_test::bytes_of(voice_test::counting_buffer(400, 2)));
    ASSERT_TRUE(play_to_the_end(player));
    source.set_consumer(nullptr);
}

TEST_F(PlayerPcmThreads, DestroyingThePlayerMidSoundStopsTheSpeaker) {
    // 441,000 bytes are 10 s, far more than the 1,000 frames played below, so the player is
    // destroyed with most of the sound still to come.
    auto file = wave_source(voice_test::canonical_wave(voice_test::counting_bytes(441000)));
    {
        PlayerPCM player;
        file->set_consumer(&player);
        player.start();
        const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
        while (PlatformTest_SpeakerPending(0) == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PlatformTest_AdvanceAudio(1000);
        file->set_consumer(nullptr);
    }
    EXPECT_EQ(PlatformTest_SpeakerPending(0), 0u);
    const DWORD played = PlatformTest_SpeakerOutput(0, nullptr, 0);
    // 100,000 frames would play another 200,000 bytes if the device were still open; the output
    // must not grow at all.
    PlatformTest_AdvanceAudio(100000);
    EXPECT_EQ(PlatformTest_SpeakerOutput(0, nullptr, 0), played);
    EXPECT_LT(played, 441000u);
}

// EXPECT_EXIT runs the block in a child process, so the fatal exit ends only that one. The parent
// then reads the report the child left behind.
TEST(PlayerPcmDeathTest, PushingIntoThePlayerIsAFatalError) {
    test_support::TempDeviceRoot root;
    test_support::FatalReportLog log(root);
    EXPECT_EXIT(
        {
            PlayerPCM player;
            voice_test::ListSource source;
            source.set_consumer(&player);
            source.feed_consumer(voice_test::counting_buffer(10));
        },
        ::testing::ExitedWithCode(os::kGluckExitCode), "");
    EXPECT_EQ(log.last_report(),
              "Gluck: on_data unexpected - player is active object @ PlayerPCM::on_data");
}

} // namespace
