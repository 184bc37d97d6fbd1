/*
 * Runs the wave input and output calls on scripted devices, whose sound moves on when a test calls
 * PlatformTest_AdvanceAudio, so the end of a buffer falls on a known frame. A typical test opens a
 * device with a PCM format, prepares and queues headers that point into its own storage, advances
 * the sound, and then checks header flags, notices and bytes. Headers must be prepared before they
 * are queued, and a device closes once none is queued any more. Notices reach the test through its
 * thread's message queue, which is emptied after each test.
 */
#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/wave.h"
#include "platform/wave_test_hooks.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a PCM format whose derived fields agree with each other. Bits are rounded up to whole
// bytes, so 16 bits in one channel give (16 + 7) / 8 = 2 bytes per frame and 22050 * 2 = 44100
// bytes per second. A ten-byte buffer therefore lasts five frames.
WAVEFORMATEX voice_format(WORD channels = 1, DWORD rate = 22050, WORD bits = 16) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * ((bits + 7) / 8));
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

struct Notice {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Scripted devices and this thread's queue for the notices.
class Wave : public ::testing::Test {
protected:
    Wave() {
        PlatformTest_UseScriptedAudio(TRUE, TRUE);
        // The queue has to exist before a test opens a device with CALLBACK_THREAD, since an open
        // whose notice cannot be delivered is refused.
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); // makes this thread's queue
    }
    // The scripted devices go first and the queue is emptied after that, so notices that are still
    // waiting do not reach the next test, which may run on the same thread.
    ~Wave() override {
        PlatformTest_UseDeviceAudio();
        while (take())
            ;
    }
    // The next notice for this thread, if any.
    std::optional<Notice> take() {
        MSG m;
        // Does not wait: with an empty queue the result is nullopt. The null window lets messages
        // posted to the thread itself through, which is how these notices arrive.
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            return std::nullopt;
        return Notice{m.message, m.wParam, m.lParam};
    }
    std::vector<Notice> all() {
        std::vector<Notice> out;
        while (auto n = take())
            out.push_back(*n);
        return out;
    }
    DWORD_PTR me() const { return GetCurrentThreadId(); }

    test_support::TempDeviceRoot root;
};

// Ten-byte buffers with their own storage.
struct Buffers {
    // The headers point into the vectors in data, and notices carry the address of a header. While
    // buffers are queued neither vector may grow, and a copy of this structure would still point
    // at the storage of the original.
    explicit Buffers(int count, DWORD size = 10)
        : data(count, std::vector<char>(size)), headers(count) {
        for (int i = 0; i < count; ++i) {
            headers[i] = WAVEHDR{};
            headers[i].lpData = data[i].data();
            headers[i].dwBufferLength = size;
        }
    }
    std::vector<std::vector<char>> data;
    std::vector<WAVEHDR> headers;
};

// Gives bytes that rise by one from first, so lost, repeated or swapped bytes show up in a
// comparison. Values wrap to 0 after 255.
std::vector<uint8_t> counting(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

TEST_F(Wave, InputFillsQueuedBuffersInOrderAndNotifiesTheThread) {
    const WAVEFORMATEX f = voice_format();
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, me(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    ASSERT_NE(in, nullptr);
    // The open notice is already in the queue when waveInOpen returns, and its wparam is the new
    // handle.
    auto open = take();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->message, static_cast<UINT>(MM_WIM_OPEN));
    EXPECT_EQ(open->wparam, reinterpret_cast<WPARAM>(in));

    Buffers b(3);
    for (auto& h : b.headers) {
        ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
        EXPECT_EQ(h.dwFlags, WHDR_PREPARED);
        ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
        EXPECT_EQ(h.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    }
    // 24 bytes are 12 frames, six bytes less than the three buffers hold together, so the last
    // buffer has to be completed from silence.
    const auto script = counting(24, 1);
    PlatformTest_QueueMicrophone(script.data(), 24);

    PlatformTest_AdvanceAudio(4); // not started: the microphone does not move
    EXPECT_EQ(PlatformTest_MicrophonePosition(), 0u);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    // The count is in frames of two bytes. Ten of the 14 bytes fill the first buffer and four go
    // into the second, which is not reported until it is full.
    PlatformTest_AdvanceAudio(7); // 14 bytes: the first buffer and part of the second
    EXPECT_EQ(PlatformTest_MicrophonePosition(), 7u);
    EXPECT_EQ(b.headers[0].dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(b.headers[0].dwBytesRecorded, 10u);
    EXPECT_EQ(b.headers[1].dwFlags & WHDR_DONE, 0u);
    auto data = all();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].message, static_cast<UINT>(MM_WIM_DATA));
    EXPECT_EQ(data[0].lparam, reinterpret_cast<LPARAM>(&b.headers[0]));

    PlatformTest_AdvanceAudio(8); // 16 more: the script runs out, then silence
    EXPECT_EQ(all().size(), 2u);
    std::vector<uint8_t> got;
    for (int i = 0; i < 3; ++i)
        got.insert(got.end(), b.data[i].begin(), b.data[i].end());
    auto expected = script;
    // 14 and 16 bytes make 30. The first 24 are the script, and the last six have to be zeros.
    expected.resize(30, 0);
    EXPECT_EQ(got, expected);

    // Done buffers go round again.
    EXPECT_EQ(waveInUnprepareHeader(in, &b.headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unpreparing takes away WHDR_PREPARED and leaves WHDR_DONE. A header in this state cannot be
    // queued again until it has been prepared once more.
    EXPECT_EQ(b.headers[0].dwFlags, WHDR_DONE);
    EXPECT_EQ(waveInAddBuffer(in, &b.headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    auto close = take();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->message, static_cast<UINT>(MM_WIM_CLOSE));
    EXPECT_EQ(waveInStart(in), MMSYSERR_INVALHANDLE); // a closed handle fails cleanly
}

TEST_F(Wave, StopGivesBackThePartBufferAndResetGivesBackEverything) {
    const WAVEFORMATEX f = voice_format();
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffers b(3);
    for (auto& h : b.headers) {
        waveInPrepareHeader(in, &h, sizeof h);
        waveInAddBuffer(in, &h, sizeof h);
    }
    waveInStart(in);
    // Two frames put 4 bytes into the first buffer, so it is neither empty nor full when the stop
    // comes.
    PlatformTest_AdvanceAudio(2);
    // While buffers are queued the device still writes into their memory. Closing it or
    // unpreparing a header is therefore refused until stop or reset has given the buffers back.
    EXPECT_EQ(waveInClose(in), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(in, &b.headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);

    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    EXPECT_EQ(b.headers[0].dwFlags & WHDR_DONE, WHDR_DONE);
    EXPECT_EQ(b.headers[0].dwBytesRecorded, 4u);
    EXPECT_EQ(b.headers[1].dwFlags, WHDR_PREPARED | WHDR_INQUEUE); // empty ones stay queued
    PlatformTest_AdvanceAudio(5);                                  // stopped: nothing captured
    EXPECT_EQ(b.headers[1].dwBytesRecorded, 0u);

    // Unlike stop, reset also returns the buffers that hold nothing, each marked as done. After
    // that the device can be closed.
    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    for (auto& h : b.headers)
        EXPECT_EQ(h.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(Wave, OpenThatNobodyWouldHearOfFails) {
    const WAVEFORMATEX f = voice_format();
    // Starts as a value other than null, so the check below shows that the failed open cleared the
    // handle itself.
    HWAVEIN in = reinterpret_cast<HWAVEIN>(1);
    // A thread id with no message queue cannot take MM_WIM_OPEN.
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0x7FFFFFF0, 0, CALLBACK_THREAD),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(in, nullptr);
    HWAVEOUT out = nullptr;
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0x7FFFFFF0, 0, CALLBACK_THREAD),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(PlatformTest_SpeakerStreams(), 1u); // opened and closed again
    EXPECT_TRUE(all().empty());
}

TEST_F(Wave, MissingDevicesAndBadArgumentsAreRefused) {
    WAVEFORMATEX f = voice_format();
    HWAVEIN in = nullptr;
    HWAVEOUT out = nullptr;
    struct Case {
        const char* name;
        WAVEFORMATEX format;
    };
    // Each format is wrong in one respect. The channels, bits and rate cases are built by
    // voice_format, so their derived fields still agree; the align case claims 4 bytes per frame
    // where mono with 16 bits has 2.
    WAVEFORMATEX tag = f, channels = f, bits = f, rate = f, align = f;
    tag.wFormatTag = 3;
    channels = voice_format(3);
    bits = voice_format(1, 22050, 24);
    rate = voice_format(1, 96000);
    align.nBlockAlign = 4;
    for (const Case& c : {Case{"tag", tag}, Case{"channels", channels}, Case{"bits", bits},
                          Case{"rate", rate}, Case{"align", align}}) {
        EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &c.format, 0, 0, 0), WAVERR_BADFORMAT) << c.name;
        EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &c.format, 0, 0, 0), WAVERR_BADFORMAT) << c.name;
    }
    EXPECT_EQ(waveInOpen(&in, 3, &f, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, 0x00030000), MMSYSERR_INVALFLAG);
    // A format query opens nothing, so it needs no place for a handle and accepts null there.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(nullptr), MMSYSERR_INVALHANDLE);
    // Header and size are invalid as well, but the handle is reported.
    EXPECT_EQ(waveOutWrite(nullptr, nullptr, 0), MMSYSERR_INVALHANDLE);

    PlatformTest_UseScriptedAudio(FALSE, FALSE);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NODRIVER);
}

TEST_F(Wave, WithoutScriptedDevicesOrADeviceThereIsNoSound) {
    PlatformTest_UseDeviceAudio();
    const char* old = std::getenv("TALKMESH_DEVICE_AUTOSTART");
    // The value is copied because a later setenv may overwrite the storage that getenv points to.
    // The null test keeps a missing variable apart from an empty one.
    const std::string saved = old ? old : "";
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    const WAVEFORMATEX f = voice_format();
    HWAVEOUT out = nullptr;
    // The checks here are EXPECT, not ASSERT, so a failure does not leave the test before the
    // variable is restored. Other tests in the same process would otherwise see the changed value.
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(out, nullptr);
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NODRIVER);
    if (old)
        setenv("TALKMESH_DEVICE_AUTOSTART", saved.c_str(), 1);
    else
        unsetenv("TALKMESH_DEVICE_AUTOSTART");
}

TEST_F(Wave, OutputBuffersAreDoneOncePlayedInWritingOrder) {
    const WAVEFORMATEX f = voice_format();
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, me(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    EXPECT_EQ(take()->message, static_cast<UINT>(MM_WOM_OPEN));
    Buffers b(2);
    // The two buffers hold 1 to 10 and 50 to 59, so the compared output also shows the order in
    // which they were played.
    const auto first = counting(10, 1);
    const auto second = counting(10, 50);
    std::memcpy(b.data[0].data(), first.data(), 10);
    std::memcpy(b.data[1].data(), second.data(), 10);
    EXPECT_EQ(waveOutWrite(out, &b.headers[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    for (auto& h : b.headers) {
        ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    }
    // Four frames are 8 of the first buffer's 10 bytes, so no notice is due yet.
    PlatformTest_AdvanceAudio(4);
    EXPECT_TRUE(all().empty());
    PlatformTest_AdvanceAudio(4); // 16 bytes played: the first buffer is done
    auto done = all();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].message, static_cast<UINT>(MM_WOM_DONE));
    EXPECT_EQ(done[0].lparam, reinterpret_cast<LPARAM>(&b.headers[0]));
    EXPECT_EQ(b.headers[0].dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    // Just 4 bytes are left, and advancing far beyond them gives one notice for the second buffer
    // and none for the idle time.
    PlatformTest_AdvanceAudio(100);
    EXPECT_EQ(all().size(), 1u);

    std::vector<uint8_t> played(20);
    ASSERT_EQ(PlatformTest_SpeakerOutput(0, played.data(), 20), 20u);
    auto expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(played, expected);
    for (auto& h : b.headers)
        EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(take()->message, static_cast<UINT>(MM_WOM_CLOSE));
}

TEST_F(Wave, ResetDropsWhatIsUnplayedAndPauseHoldsTheSpeaker) {
    const WAVEFORMATEX f = voice_format();
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffers b(3);
    for (auto& h : b.headers) {
        waveOutPrepareHeader(out, &h, sizeof h);
        waveOutWrite(out, &h, sizeof h);
    }
    waveOutPause(out);
    PlatformTest_AdvanceAudio(100);
    // With no buffer given the call returns the number of bytes played so far. It is 0 here,
    // because a paused speaker takes nothing from the queue however long it waits.
    EXPECT_EQ(PlatformTest_SpeakerOutput(0, nullptr, 0), 0u);
    waveOutRestart(out);
    // Five frames are exactly the first ten-byte buffer. The other two are still unplayed when the
    // reset comes.
    PlatformTest_AdvanceAudio(5);
    EXPECT_EQ(b.headers[0].dwFlags & WHDR_DONE, WHDR_DONE);
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    for (auto& h : b.headers)
        EXPECT_EQ(h.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(PlatformTest_SpeakerPending(0), 0u);
    PlatformTest_AdvanceAudio(100);
    // The count stays at 10, so the dropped buffers were not played later, and an idle speaker
    // adds no silence to its output.
    EXPECT_EQ(PlatformTest_SpeakerOutput(0, nullptr, 0), 10u);

    // After a reset the device plays on from what comes next.
    waveOutWrite(out, &b.headers[1], sizeof(WAVEHDR));
    PlatformTest_AdvanceAudio(5);
    // The header was still prepared after the reset and could be written again directly. Its ten
    // bytes bring the total to 20.
    EXPECT_EQ(b.headers[1].dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(PlatformTest_SpeakerOutput(0, nullptr, 0), 20u);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(Wave, VolumeScalesTheSamplesAndFullVolumeKeepsThem) {
    const WAVEFORMATEX f = voice_format();
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // The largest and smallest values check the limits, 1000 gives an inexact result, and -1 shows
    // which way the rounding goes.
    const int16_t samples[4] = {32767, -32768, 1000, -1};
    Buffers b(2, 8);
    std::memcpy(b.data[0].data(), samples, 8);
    std::memcpy(b.data[1].data(), samples, 8);
    waveOutSetVolume(out, 0xFFFFFFFF);
    waveOutPrepareHeader(out, &b.headers[0], sizeof(WAVEHDR));
    waveOutWrite(out, &b.headers[0], sizeof(WAVEHDR));
    // Both channels get 0x7FFF of 0xFFFF, slightly less than half: 1000 * 32767 / 65535 = 499.99,
    // which becomes 499. The first buffer is queued but not played yet and still comes out at full
    // volume, so a buffer takes the volume that was set when it was written.
    waveOutSetVolume(out, 0x7FFF7FFF);
    waveOutPrepareHeader(out, &b.headers[1], sizeof(WAVEHDR));
    waveOutWrite(out, &b.headers[1], sizeof(WAVEHDR));
    PlatformTest_AdvanceAudio(8);
    int16_t played[8];
    ASSERT_EQ(PlatformTest_SpeakerOutput(0, played, sizeof played), 16u);
    EXPECT_EQ(std::vector<int16_t>(played, played + 4), std::vector<int16_t>(samples, samples + 4));
    EXPECT_EQ(std::vector<int16_t>(played + 4, played + 8),
              (std::vector<int16_t>{16383, -16383, 499, 0})); // truncated toward zero
    waveOutClose(out);
}

TEST_F(Wave, EventCallbackIsSetForEveryNotice) {
    // The event resets itself, so a successful wait uses up its signal and the next wait needs a
    // new notice. It starts unset, which means that the first signal has to come from opening the
    // device.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const WAVEFORMATEX f = voice_format();
    HWAVEOUT out = nullptr;
    ASSERT_EQ(
        waveOutOpen(&out, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT),
        MMSYSERR_NOERROR);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    Buffers b(1);
    waveOutPrepareHeader(out, &b.headers[0], sizeof(WAVEHDR));
    waveOutWrite(out, &b.headers[0], sizeof(WAVEHDR));
    // Writing a buffer gives no notice. The event is set again when the buffer has been played,
    // after its five frames.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    PlatformTest_AdvanceAudio(5);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The device is closed before the event, because closing is a notice too and the handle must
    // still be valid then.
    waveOutClose(out);
    CloseHandle(event);
}

TEST_F(Wave, InjectedFailuresHitTheNamedCallAsOftenAsAsked) {
    const WAVEFORMATEX f = voice_format();
    HWAVEIN in = nullptr;
    // The failure is used up by two calls, so the third open really opens the device.
    PlatformTest_FailWaveCall("waveInOpen", MMSYSERR_ALLOCATED, 2);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_ALLOCATED);
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_NOERROR);
    PlatformTest_FailWaveCall("waveInStart", MMSYSERR_ERROR, 5);
    EXPECT_EQ(waveInStart(in), MMSYSERR_ERROR);
    // One of the five failures has been used. A count of 0 cancels the remaining four, so the next
    // start works.
    PlatformTest_FailWaveCall("waveInStart", MMSYSERR_ERROR, 0);
    EXPECT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

} // namespace
