/*
 * Records from the scripted microphone through RecorderPCM and checks what reaches a
 * CollectingConsumer. A test queues the microphone's bytes, makes and starts the recorder, then
 * moves the audio clock by hand; filled blocks arrive on another thread, so tests wait for
 * deliveries and do not read them straight after a step. Device failures are injected by call name
 * and count, and must be armed before the call they are meant for. The recorder is unlinked and
 * destroyed before the scripted devices are taken away.
 */
#include "voice/recorder_pcm.h"

#include "foundation/log.h"
#include "tests/support/fatal_report_log.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/pcm_test_nodes.h"

#include "platform/wave_test_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using voice::RecorderPCM;
using voice_test::CollectingConsumer;

constexpr int kBlockFrames = 4410; // 200 ms at 22,050 Hz
constexpr int kBlockBytes = 8820;

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
// (1792 + 1) & 0xFF = 1. The second block, at byte 8,820, starts with 79, so a lost or swapped
// block shows up in a comparison.
std::vector<uint8_t> script_bytes(size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return out;
}

// A recorder on the scripted microphone, feeding a collecting consumer.
class RecorderPcmThreads : public ::testing::Test {
protected:
    RecorderPcmThreads() { PlatformTest_UseScriptedAudio(TRUE, TRUE); }
    ~RecorderPcmThreads() override {
        // A test may make its own recorders and leave this one null.
        if (recorder)
            recorder->set_consumer(nullptr);
        recorder.reset();
        PlatformTest_UseDeviceAudio();
    }
    // Not part of the constructor, because some tests must first arm a failure or remove the
    // microphone before the recorder opens the device.
    void make_recorder() {
        recorder = std::make_unique<RecorderPCM>(1, 22050, 16);
        recorder->set_consumer(&consumer);
    }
    int delivered_frames() {
        int frames = 0;
        for (const auto& b : consumer.received())
            frames += b.frames();
        return frames;
    }
    // Moves the microphone on a block at a time until `frames` frames have been delivered,
    // never more than five blocks ahead of the recorder, so no buffer overflows meanwhile.
    bool record_frames(int frames) {
        // `frames` is a total since the consumer was made, not an amount to add: after one block,
        // asking for 2 * kBlockFrames records one more.
        const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
        while (delivered_frames() < frames) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            // Frames the microphone has produced but the consumer has not yet received. The cast
            // keeps the subtraction signed.
            const auto ahead =
                static_cast<long long>(PlatformTest_MicrophonePosition()) - delivered_frames();
            // The second condition stops the clock once enough has been recorded. For 66,150
            // frames that is after 15 blocks, so a whole number of blocks ends with no extra
            // delivery.
            if (ahead < 5 * kBlockFrames &&
                PlatformTest_MicrophonePosition() < static_cast<ULONGLONG>(frames))
                PlatformTest_AdvanceAudio(kBlockFrames);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    test_support::TempDeviceRoot root;
    CollectingConsumer consumer;
    std::unique_ptr<RecorderPCM> recorder;
};

TEST_F(RecorderPcmThreads, RecordsTheMicrophoneInBlocksOf200MsInOrder) {
    const auto script = script_bytes(3 * 44100);
    PlatformTest_QueueMicrophone(script.data(), static_cast<DWORD>(script.size()));
    make_recorder();
    EXPECT_TRUE(recorder->is_ok());
    EXPECT_EQ(recorder->channels(), 1u);
    EXPECT_EQ(recorder->bits_per_sample(), 16u);
    EXPECT_EQ(recorder->sample_rate(), 22050u);
    EXPECT_EQ(recorder->bit_rate(), 352800u);
    ASSERT_TRUE(recorder->start());
    ASSERT_TRUE(record_frames(3 * 22050));

    const auto got = consumer.received();
    ASSERT_EQ(got.size(), 15u);
    for (const auto& b : got) {
        EXPECT_EQ(b.size(), kBlockBytes);
        EXPECT_EQ(b.format(), voice::kVoiceFormat);
    }
    const auto all = consumer.all_bytes();
    ASSERT_EQ(all.size(), script.size());
    // The sizes were compared first, so the walk cannot run past the script. Naming the first
    // differing byte is more use than a dump of 132,300 of them.
    const auto diff = std::mismatch(all.begin(), all.end(), script.begin());
    EXPECT_TRUE(diff.first == all.end())
        << "first difference at byte " << (diff.first - all.begin());
    EXPECT_FALSE(recorder->is_paused());
}

// Two blocks are 17,640 bytes: the 1,000 queued ones, then 16,640 zeros.
TEST_F(RecorderPcmThreads, AfterTheScriptTheMicrophoneGivesSilence) {
    const auto script = script_bytes(1000);
    PlatformTest_QueueMicrophone(script.data(), 1000);
    make_recorder();
    recorder->start();
    ASSERT_TRUE(record_frames(2 * kBlockFrames));
    const auto all = consumer.all_bytes();
    ASSERT_EQ(all.size(), 2u * kBlockBytes);
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 1000), script);
    EXPECT_TRUE(std::all_of(all.begin() + 1000, all.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(RecorderPcmThreads, PauseStopsTheMicrophoneAndHandsOverThePartBuffer) {
    make_recorder();
    recorder->start();
    ASSERT_TRUE(record_frames(kBlockFrames));
    // Half a block, then a pause: the part buffer still reaches the consumer.
    while (PlatformTest_MicrophonePosition() < static_cast<ULONGLONG>(kBlockFrames))
        std::this_thread::yield();
    // 1,000 frames are 2,000 bytes, less than a block, so this audio can be delivered only because
    // the pause hands it over.
    PlatformTest_AdvanceAudio(1000);
    ASSERT_TRUE(recorder->pause());
    EXPECT_TRUE(recorder->is_paused());
    // The part buffer comes from another thread and may arrive after pause has returned.
    ASSERT_TRUE(consumer.wait_for(2));
    EXPECT_EQ(consumer.received()[1].size(), 2000);

    // A second pause does not call the device: an injected failure stays unused.
    PlatformTest_FailWaveCall("waveInStop", MMSYSERR_ERROR, 1);
    EXPECT_TRUE(recorder->pause());
    // Takes the unused failure away again, so that it cannot strike a later stop, such as the one
    // at teardown.
    PlatformTest_FailWaveCall("waveInStop", MMSYSERR_NOERROR, 0);
    const ULONGLONG position = PlatformTest_MicrophonePosition();
    PlatformTest_AdvanceAudio(kBlockFrames);
    EXPECT_EQ(PlatformTest_MicrophonePosition(), position); // nobody records any more
}

TEST_F(RecorderPcmThreads, FailedPauseIsReportedAndLeavesTheRecorderRunning) {
    make_recorder();
    recorder->start();
    ASSERT_TRUE(record_frames(kBlockFrames));
    // Only one call fails. The recorder must go on as if pause had not been called, which the
    // second block shows.
    PlatformTest_FailWaveCall("waveInStop", MMSYSERR_ERROR, 1);
    EXPECT_FALSE(recorder->pause());
    EXPECT_FALSE(recorder->is_paused());
    EXPECT_TRUE(record_frames(2 * kBlockFrames));
}

TEST_F(RecorderPcmThreads, FailedStartIsRetriedUntilTheDeviceRecords) {
    // Armed before the recorder exists, so the first three attempts to start the device fail.
    // start still returns true, since the attempts are repeated behind it, and the script arrives
    // whole because the microphone does not move until it records.
    PlatformTest_FailWaveCall("waveInStart", MMSYSERR_ALLOCATED, 3);
    const auto script = script_bytes(kBlockBytes);
    PlatformTest_QueueMicrophone(script.data(), kBlockBytes);
    make_recorder();
    ASSERT_TRUE(recorder->start());
    ASSERT_TRUE(record_frames(kBlockFrames));
    EXPECT_EQ(consumer.all_bytes(), script);
    EXPECT_FALSE(recorder->is_paused());
}

TEST_F(RecorderPcmThreads, WithoutAMicrophoneTheRecorderIsNotOk) {
    // Set before the recorder is made: construction itself succeeds, and the missing device shows
    // in is_ok and in the results of start and pause.
    PlatformTest_UseScriptedAudio(FALSE, TRUE);
    make_recorder();
    EXPECT_FALSE(recorder->is_ok());
    EXPECT_FALSE(recorder->start());
    EXPECT_FALSE(recorder->pause());
}

TEST_F(RecorderPcmThreads, EveryRecorderHearsItsOpenNoticeAndRecords) {
    // Each new recorder must reach recording: an open notice lost in a race would leave one
    // waiting for ever while is_ok says true.
    for (int i = 0; i < 8; ++i) {
        // Declared before the recorder and so destroyed after it; a late delivery still finds its
        // consumer.
        CollectingConsumer sink;
        RecorderPCM fresh(1, 22050, 16);
        fresh.set_consumer(&sink);
        ASSERT_TRUE(fresh.is_ok());
        fresh.start();
        const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
        // Steps taken before the device records do not move the microphone, so the clock is
        // advanced again and again until the first block arrives.
        while (sink.count() == 0 && std::chrono::steady_clock::now() < give_up) {
            PlatformTest_AdvanceAudio(kBlockFrames);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_GT(sink.count(), 0) << "recorder " << i;
        fresh.set_consumer(nullptr);
    }
}

TEST_F(RecorderPcmThreads, RecorderThatNeverStartedEndsCleanly) {
    const auto script = script_bytes(kBlockBytes);
    PlatformTest_QueueMicrophone(script.data(), kBlockBytes);
    make_recorder();
    ASSERT_TRUE(recorder->is_ok());
    // Unlinked first, so that ending the recorder cannot deliver anything to the consumer.
    recorder->set_consumer(nullptr);
    recorder.reset();
    // Never started, so the microphone never ran and nothing was delivered; once it is gone
    // nothing keeps the microphone.
    PlatformTest_AdvanceAudio(kBlockFrames);
    EXPECT_EQ(PlatformTest_MicrophonePosition(), 0u);
    EXPECT_EQ(consumer.count(), 0);

    make_recorder();
    recorder->start();
    recorder->set_consumer(nullptr);
    // Start and destruction follow each other at once, so the recorder's thread may see them in
    // either state; both must end with the device released.
    recorder.reset(); // possibly before its start was acted on
    const ULONGLONG position = PlatformTest_MicrophonePosition();
    PlatformTest_AdvanceAudio(kBlockFrames);
    EXPECT_EQ(PlatformTest_MicrophonePosition(), position); // no device was left recording
    EXPECT_EQ(consumer.count(), 0);

    // The microphone is free again: the next recorder hears the script from its start.
    make_recorder();
    // The script queued at the top is still whole, because the clock was not moved while either
    // earlier recorder held the microphone.
    ASSERT_TRUE(recorder->start());
    ASSERT_TRUE(record_frames(kBlockFrames));
    EXPECT_EQ(consumer.all_bytes(), script);
}

TEST(RecorderPcmDeathTest, PullingFromTheRecorderIsAFatalError) {
    test_support::TempDeviceRoot root;
    test_support::FatalReportLog log(root);
    // The scripted devices are switched on inside the block, in the child process, so the parent's
    // audio setting stays as it was.
    EXPECT_EXIT(
        {
            PlatformTest_UseScriptedAudio(TRUE, TRUE);
            RecorderPCM recorder(1, 22050, 16);
            recorder.get_data(100);
        },
        ::testing::ExitedWithCode(os::kGluckExitCode), "");
    EXPECT_EQ(log.last_report(),
              "Gluck: get_data unexpected - recorder is active object @ RecorderPCM::get_data");
}

} // namespace
