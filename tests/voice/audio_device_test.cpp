// Recording and playing through a device of its own: its scripted microphone plays WAV files
// queued with "devicectl mic play", its speaker writes what it played into "devicectl speaker
// log" folders. Progress is judged by sample positions, never by the clock.
#include "voice/player_pcm.h"
#include "voice/recorder_pcm.h"
#include "voice/wave_file_source.h"
#include "voice/wave_file_writer.h"

#include "tests/device/device_harness.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/pcm_test_nodes.h"
#include "tests/voice/synthetic_audio.h"

#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/wave.h"
#include "platform/wave_test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using voice_test::CollectingConsumer;

// Bytes in 200 ms of the test format: 22050 / 5 = 4410 mono samples of 2 bytes each, so 8820. A
// buffer of another length or format needs another value.
constexpr int kBlockBytes = 8820;

// Each live thread of the process has one entry in this Linux directory. The count takes in the
// test's own threads too, so only the difference between two counts says anything.
std::size_t thread_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// A thread that takes its messages with GetMessageW and keeps the waveform notices it took.
class NoticeThread {
public:
    // Returns only once the new thread has stored its id, so id() can be read later without the
    // lock. The thread starts in the body, when every member it touches already exists.
    NoticeThread() {
        thread_ = std::thread([this] {
            MSG m;
            // The first call to a message function gives a thread its queue. It has to come before
            // the id is published, or a message posted straight away would have no queue to land
            // in.
            PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
            {
                std::lock_guard<std::mutex> guard(lock_);
                id_ = GetCurrentThreadId();
            }
            changed_.notify_all();
            // GetMessageW gives 0 for WM_QUIT and -1 on an error, and either ends the loop. The
            // lock is taken only after it returns, so waiters are never shut out while the thread
            // sleeps here.
            while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                std::lock_guard<std::mutex> guard(lock_);
                if (m.message == MM_WIM_DATA)
                    ++data_;
                changed_.notify_all();
            }
        });
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return id_ != 0; });
    }
    ~NoticeThread() {
        // WM_QUIT is what ends the loop, so it must be posted before the join. Joining here also
        // keeps the mutex and the counter alive for as long as the thread uses them.
        PostThreadMessageW(id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    DWORD_PTR id() const { return id_; }
    // The count runs from construction and is never reset, so a second wait must ask for the total
    // so far. There is no time limit: a notice that never comes leaves this waiting.
    void wait_for_data(int count) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return data_ >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    DWORD id_ = 0;
    int data_ = 0;
    std::thread thread_;
};

// The derived fields must agree with the others: 1 channel * 16 bits / 8 = 2 bytes a frame, and
// 22050 * 2 = 44100 bytes a second.
WAVEFORMATEX voice_wave_format() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 22050;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 44100;
    return f;
}

class RecordingAndPlayingAudio : public ::testing::Test {
protected:
    // Each test calls this itself, since the options differ between tests. The environment and the
    // audio switch are set before the device is created, and the status call then shows that it
    // answers.
    void start_device(const std::vector<std::string>& options = {}) {
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        setenv("TALKMESH_DEVICE_BIN", device_test::device_program(), 1);
        PlatformTest_UseDeviceAudio();
        device_.emplace(options);
        ASSERT_EQ(device_test::devicectl({"status"}).exit_code, 0) << "the device did not start";
    }
    void TearDown() override {
        // Empty when a test failed before it created the device, and then there is nothing to
        // stop.
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
    }

    // A recording made in code, stored as a WAV file in the device root; its samples' bytes.
    std::vector<uint8_t> make_wave(const std::string& name, uint32_t seed, int samples) {
        voice_test::SyntheticAudio audio(seed);
        // Four unlike parts, so that a lost, repeated or shifted block shows up in a byte
        // comparison. The last part takes the remainder of the division: 33075 samples give three
        // parts of 8268 and one of 8271.
        audio.silence(samples / 4).tone(samples / 4, 12, 9000).noise(samples / 4, 4000);
        audio.chord(samples - 3 * (samples / 4), {5, 17}, 5000);
        const auto bytes = audio.bytes();
        voice_test::ListSource pusher;
        {
            // The name is widened character by character, which is right for ASCII names only. The
            // writer lives just for this block, so it is gone before a caller opens the file.
            voice::WaveFileWriter writer(u"\\Temp\\" + std::u16string(name.begin(), name.end()));
            pusher.set_consumer(&writer);
            pusher.feed_consumer(
                voice::PcmBuffer(liba::ByteBuffer(static_cast<int>(bytes.size()), bytes.data()),
                                 voice::kVoiceFormat));
            // Detached while the writer still exists, because the source outlives it.
            pusher.set_consumer(nullptr);
        }
        return bytes;
    }
    // The same file as "\\Temp\\" plus the name, but as a path of the host, which is what
    // devicectl is given.
    std::string host(const std::string& name) { return root_.host_path("/Temp/" + name); }

    // Reads the digits right after the first occurrence of the word and stops at the first other
    // character: "position 33075" gives 33075. A missing word gives 0, the same as a real zero.
    static uint64_t number_after(const std::string& text, const std::string& word) {
        const auto at = text.find(word);
        return at == std::string::npos
                   ? 0
                   : std::strtoull(text.c_str() + at + word.size(), nullptr, 10);
    }
    static uint64_t mic_position() {
        return number_after(device_test::devicectl({"mic", "position"}).out, "position ");
    }

    // Declared before the device, so it is destroyed after it and the folder outlasts the running
    // device.
    test_support::TempDeviceRoot root_;
    std::optional<device_test::RunningDevice> device_;
};

TEST_F(RecordingAndPlayingAudio, RecordsTheSamplesOfAQueuedWavFile) {
    start_device();
    const auto expected = make_wave("said.wav", 7, 33075); // 1.5 s
    const auto queued = device_test::devicectl({"mic", "play", host("said.wav")});
    ASSERT_EQ(queued.exit_code, 0) << queued.err;
    const uint64_t end = number_after(queued.out, "ending at position ");
    // A newly started device counts from 0, so the end position equals the number of samples in
    // the file.
    ASSERT_EQ(end, 33075u);

    CollectingConsumer consumer;
    voice::RecorderPCM recorder(1, 22050, 16);
    ASSERT_TRUE(recorder.is_ok());
    // Attached before the start so that the first buffer already has somewhere to go; the
    // comparison below begins at the first sample.
    recorder.set_consumer(&consumer);
    ASSERT_TRUE(recorder.start());
    // Eight 200 ms buffers hold the file; the microphone gives silence after it.
    ASSERT_TRUE(consumer.wait_for(8));
    EXPECT_GE(mic_position(), end);
    recorder.set_consumer(nullptr);

    const auto got = consumer.all_bytes();
    for (const auto& b : consumer.received())
        EXPECT_EQ(b.size(), kBlockBytes);
    // Checked first because the two comparisons below walk got by the length of expected. Eight
    // buffers hold 35280 samples, so at least 2205 samples of silence follow the file; seven would
    // hold only 30870.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(expected.size()), got.end(),
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(RecordingAndPlayingAudio, MicrophoneStandsStillOnceTheRecorderPauses) {
    start_device();
    make_wave("long.wav", 3, 22050 * 4);
    ASSERT_EQ(device_test::devicectl({"mic", "play", host("long.wav")}).exit_code, 0);
    CollectingConsumer consumer;
    voice::RecorderPCM recorder(1, 22050, 16);
    recorder.set_consumer(&consumer);
    recorder.start();
    // Two buffers are 0.4 s of a 4 s file, so the pause is meant to fall well inside the sound.
    ASSERT_TRUE(consumer.wait_for(2));
    ASSERT_TRUE(recorder.pause());
    const uint64_t stopped_at = mic_position();
    // Whatever the device captured before the stop reaches the consumer, and no more.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(mic_position(), stopped_at);
    size_t frames = 0;
    for (const auto& b : consumer.received())
        frames += static_cast<size_t>(b.frames());
    // An upper bound, not an equality: the consumer may get fewer samples than the microphone
    // moved past, but never more.
    EXPECT_LE(frames, stopped_at);
    recorder.set_consumer(nullptr);

    // The queue stays where the pause left it: clearing it leaves silence for the next one.
    const auto cleared = device_test::devicectl({"mic", "clear"});
    EXPECT_EQ(cleared.exit_code, 0);
    // The file began at position 0, so what is left is its length less the stopping point: 88200 -
    // 8820 = 79380 if the pause came after exactly two buffers.
    EXPECT_EQ(number_after(cleared.out, "cleared "), 22050u * 4 - stopped_at);
}

TEST_F(RecordingAndPlayingAudio, InputIsReadInsideTheWaitsOfTheThreadItsNoticesGoTo) {
    start_device();
    const auto expected = make_wave("said.wav", 9, 8820); // two buffers
    ASSERT_EQ(device_test::devicectl({"mic", "play", host("said.wav")}).exit_code, 0);
    const WAVEFORMATEX f = voice_wave_format();
    // Keeps the process's connection to the device, with whatever threads it has, throughout.
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);

    NoticeThread notices;
    std::vector<std::vector<char>> blocks(2, std::vector<char>(kBlockBytes));
    // The input keeps pointers to these headers and blocks while they are queued, so both vectors
    // get their full size here and never grow.
    std::vector<WAVEHDR> headers(2);
    // Taken after the output is open and the notice thread runs, so both are in the baseline and
    // only the input can change it.
    const std::size_t threads_before = thread_count();
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, notices.id(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    // Both buffers are queued before the start, so the input has room for the whole 8820-sample
    // file without a gap.
    for (int i = 0; i < 2; ++i) {
        headers[i] = WAVEHDR{};
        headers[i].lpData = blocks[i].data();
        headers[i].dwBufferLength = kBlockBytes;
        ASSERT_EQ(waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    // One notice per filled buffer, so after two of them both blocks can be read.
    notices.wait_for_data(2);
    EXPECT_EQ(thread_count(), threads_before) << "no thread of the device's reads the input";
    std::vector<uint8_t> got;
    for (const auto& block : blocks)
        got.insert(got.end(), block.begin(), block.end());
    EXPECT_EQ(got, expected);
    // Asked from another thread while the notice thread waits, the reset still gets its answer.
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);

    // An input whose notices go elsewhere has a thread of its own to read it.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(
        waveInOpen(&in, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT),
        MMSYSERR_NOERROR);
    // The first input is closed by now, so the one extra thread belongs to this input.
    EXPECT_EQ(thread_count(), threads_before + 1);
    // The header still carries WHDR_DONE from its first use. Left set, it would end the wait below
    // before anything was recorded.
    headers[0].dwFlags = 0;
    ASSERT_EQ(waveInPrepareHeader(in, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    // The flag decides, not the event, which is also signalled for things such as the opening. It
    // is read atomically because another thread sets it.
    while (!(std::atomic_ref<DWORD>(headers[0].dwFlags).load() & WHDR_DONE))
        ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    CloseHandle(event);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(RecordingAndPlayingAudio, PlayedWavArrivesWholeInTheSpeakerLog) {
    start_device();
    const std::string folder = root_.path() + "/heard";
    ASSERT_EQ(device_test::devicectl({"speaker", "log", folder}).exit_code, 0);
    const auto expected = make_wave("prompt.wav", 11, 26460); // 1.2 s: six buffers and more

    voice::PlayerPCM player;
    voice::WaveFileSource sound(u"\\Temp\\prompt.wav");
    ASSERT_TRUE(sound.is_ok());
    sound.set_consumer(&player);
    ASSERT_TRUE(player.start());
    // The deadline only keeps a hang from lasting forever; the assertion after the loop tells a
    // finished sound from one that ran out of time.
    const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
    while (!player.is_done() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(player.is_done());
    EXPECT_TRUE(sound.is_done());
    sound.set_consumer(nullptr);

    FILE* f = std::fopen((folder + "/sound-0001.wav").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for a 44-byte header, the samples and 16 spare bytes. The spare bytes make a log that
    // is too long read as more than 44 + 52920 = 52964 bytes instead of passing.
    std::vector<uint8_t> file(44 + expected.size() + 16);
    const size_t n = std::fread(file.data(), 1, file.size(), f);
    std::fclose(f);
    ASSERT_EQ(n, 44 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 44));
}

TEST_F(RecordingAndPlayingAudio, DestroyingThePlayerMidSoundLeavesAPrefixInTheLog) {
    start_device();
    const std::string folder = root_.path() + "/heard";
    ASSERT_EQ(device_test::devicectl({"speaker", "log", folder}).exit_code, 0);
    const auto expected = make_wave("long.wav", 5, 22050 * 5);
    voice::WaveFileSource sound(u"\\Temp\\long.wav");
    {
        voice::PlayerPCM player;
        sound.set_consumer(&player);
        player.start();
        // Until the speaker has played something.
        const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
        // The file is reopened on each round to see its present size; one that does not exist yet
        // counts as 0.
        for (;;) {
            FILE* f = std::fopen((folder + "/sound-0001.wav").c_str(), "rb");
            long size = 0;
            if (f) {
                std::fseek(f, 0, SEEK_END);
                size = std::ftell(f);
                std::fclose(f);
            }
            // 4410 bytes past the header are 2205 samples, 100 ms of a 5 s sound. Running out of
            // time also leaves the loop, and the size check after the block then fails.
            if (size > 44 + 4410 || std::chrono::steady_clock::now() > give_up)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The sound outlives the player, so it must let go of it before the block ends and
        // destroys the player mid-sound.
        sound.set_consumer(nullptr);
    }
    FILE* f = std::fopen((folder + "/sound-0001.wav").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> file(44 + expected.size());
    const size_t n = std::fread(file.data(), 1, file.size(), f);
    std::fclose(f);
    ASSERT_GT(n, 44u + 4410);
    // A log of the whole sound would fill the buffer and fail here, so passing means the player's
    // end cut the sound short.
    EXPECT_LT(n, 44 + expected.size());
    EXPECT_TRUE(std::equal(file.begin() + 44, file.begin() + static_cast<std::ptrdiff_t>(n),
                           expected.begin()));
}

TEST_F(RecordingAndPlayingAudio, DeviceWithoutSoundFailsOpensAndSoundsCountAsDone) {
    start_device({"--audio", "none"});
    voice::RecorderPCM recorder(1, 22050, 16);
    EXPECT_FALSE(recorder.is_ok());
    // A recorder that failed to open must also refuse to start, rather than seem to run without
    // input.
    EXPECT_FALSE(recorder.start());

    make_wave("beep.wav", 2, 4410);
    voice::PlayerPCM player;
    voice::WaveFileSource sound(u"\\Temp\\beep.wav");
    sound.set_consumer(&player);
    player.start();
    const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
    while (!player.is_done() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // With no speaker to play through, the sound must still come to its end, or code that waits
    // for is_done() would wait forever.
    EXPECT_TRUE(player.is_done());
    sound.set_consumer(nullptr);

    const auto refused = device_test::devicectl({"mic", "play", host("beep.wav")});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("no microphone"), std::string::npos);
}

TEST_F(RecordingAndPlayingAudio, MicPlayRefusesWhatItCannotReadAndQueuesNothing) {
    start_device();
    make_wave("good.wav", 1, 1000);
    {
        std::FILE* f = std::fopen(host("bad.wav").c_str(), "wb");
        // Starts with the marks of a WAV file but has no format or samples after them, so a check
        // of the first bytes alone would not turn it down.
        std::fputs("RIFF....WAVEjunk", f);
        std::fclose(f);
    }
    // The good file comes first on purpose: if files were queued one at a time, its 1000 samples
    // would already be in the queue when the bad one is refused.
    const auto refused = device_test::devicectl({"mic", "play", host("good.wav"), host("bad.wav")});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("bad.wav"), std::string::npos);
    EXPECT_NE(device_test::devicectl({"mic", "play", "relative.wav"}).exit_code, 0);
    EXPECT_EQ(number_after(device_test::devicectl({"mic", "position"}).out, "queued "), 0u);
}

} // namespace
