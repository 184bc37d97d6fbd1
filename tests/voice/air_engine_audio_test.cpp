// Listening for the magic word through the whole chain the application builds: the device's
// scripted microphone, the recorder, the listening queue and the engine, polled every 0.2 s.
// When a word is recognised is judged by the samples the engine had heard, never by the clock,
// so that a loaded machine cannot make it late.
#include "voice/active_buffer.h"
#include "voice/air_engine.h"
#include "voice/recorder_pcm.h"

#include "tests/device/device_harness.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/listening_fixtures.h"
#include "tests/voice/pcm_test_nodes.h"
#include "tests/voice/spoken_words.h"
#include "tests/voice/wave_bytes.h"

#include "platform/wave_test_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using voice_test::quiet;
using voice_test::speak;

constexpr const char* kVoice = "-v en-us -p 50 -s 165";

// The latest a word can be recognised, counted in samples heard from the end of the word: the
// trailing audio a template keeps, half a second after the best match, and the buffer holding the
// best match and the buffer that completes the half second.
constexpr int64_t kTemplateTail = 8815;
constexpr int64_t kHalfSecond = 11025;
constexpr int64_t kBuffer = 4410;
constexpr int64_t kLatestRecognition = kTemplateTail + kHalfSecond + 2 * kBuffer;

struct Report {
    uint64_t position; // samples the engine had heard when it first recognised the word
    int32_t index;
};

// The engine as the listening queue feeds it, noting how much it had heard when it recognised.
class CountingEngine : public voice::AirEngine {
public:
    void on_data(const voice::PcmBuffer& buffer) override {
        voice::AirEngine::on_data(buffer);
        heard_ += static_cast<uint64_t>(buffer.size() / 2);
        if (recognised_at_ == 0 && is_recognized())
            recognised_at_ = heard_;
    }
    uint64_t recognised_at() {
        os::ScopeLock held(&lock());
        return recognised_at_;
    }

private:
    uint64_t heard_ = 0;
    uint64_t recognised_at_ = 0;
};

class ListeningForTheMagicWordAudio : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        setenv("TALKMESH_DEVICE_BIN", device_test::device_program(), 1);
        PlatformTest_UseDeviceAudio();
        device_.emplace(std::vector<std::string>{"--audio", "scripted"});
        ASSERT_EQ(device_test::devicectl({"status"}).exit_code, 0) << "the device did not start";

        // Trained as the application trains: one 2.2 s recording.
        const auto take = speak(root_, "computer", kVoice);
        ASSERT_FALSE(take.empty());
        magic_ = voice_test::train_tag(voice_test::in_window(take, 8820, 48510));
        ASSERT_FALSE(magic_.is_null());
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
    }

    // What the microphone will say: other words with pauses and, when asked, the magic word
    // (a little slower and higher than trained) among them; `begin` and `end` receive its span.
    std::vector<uint8_t> conversation(bool with_magic_word, int64_t* begin = nullptr,
                                      int64_t* end = nullptr) {
        std::vector<uint8_t> out = voice_test::joined(
            {quiet(33075), speak(root_, "open the calendar", kVoice), quiet(13000),
             speak(root_, "call home", "-v en-us -p 50 -s 150"), quiet(18000)});
        if (with_magic_word) {
            *begin = static_cast<int64_t>(out.size() / 2);
            const auto word = speak(root_, "computer", "-v en-us -p 56 -s 150");
            out.insert(out.end(), word.begin(), word.end());
            *end = static_cast<int64_t>(out.size() / 2);
            const auto pause = quiet(22050);
            out.insert(out.end(), pause.begin(), pause.end());
        }
        const auto more =
            voice_test::joined({speak(root_, "what time is it", kVoice), quiet(9000),
                                speak(root_, "the weather is nice today", kVoice), quiet(11025)});
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }

    static uint64_t number_after(const std::string& text, const std::string& word) {
        const auto at = text.find(word);
        return at == std::string::npos
                   ? 0
                   : std::strtoull(text.c_str() + at + word.size(), nullptr, 10);
    }
    static uint64_t mic_position() {
        return number_after(device_test::devicectl({"mic", "position"}).out, "position ");
    }

    // Queues `script` for the microphone, listens through the application's chain until the
    // microphone has given it and two seconds more, and returns what the polls took.
    std::vector<Report> listen(const std::vector<uint8_t>& script) {
        const std::string file = root_.host_path("/Temp/script.wav");
        {
            std::ofstream out(file, std::ios::binary);
            const auto wave = voice_test::canonical_wave(script);
            out.write(reinterpret_cast<const char*>(wave.data()),
                      static_cast<std::streamsize>(wave.size()));
        }
        const auto queued = device_test::devicectl({"mic", "play", file});
        EXPECT_EQ(queued.exit_code, 0) << queued.out << queued.err;
        // Nothing has recorded yet, so the script starts at position 0.
        const uint64_t script_end = number_after(queued.out, "ending at position ");
        EXPECT_EQ(script_end, script.size() / 2);

        std::vector<Report> reports;
        CountingEngine engine;
        engine.set_tags({magic_});
        engine.set_sensitivity(1.0);
        voice::ActiveBuffer air_buffer;
        air_buffer.set_consumer(&engine);
        auto recorder = std::make_unique<voice::RecorderPCM>(1, 22050, 16);
        recorder->set_consumer(&air_buffer);
        EXPECT_TRUE(recorder->start());

        const auto give_up = std::chrono::steady_clock::now() + voice_test::kHangGuard;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const uint64_t position = mic_position();
            if (engine.is_recognized())
                reports.push_back({engine.recognised_at(), engine.take_result()});
            if (position >= script_end + 2 * 22050)
                break;
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "the microphone stopped at " << position << " of " << script_end;
                break;
            }
        }
        recorder->set_consumer(nullptr);
        recorder.reset();
        air_buffer.set_consumer(nullptr);
        return reports;
    }

    test_support::TempDeviceRoot root_;
    std::optional<device_test::RunningDevice> device_;
    voice::VoiceTag magic_;
};

TEST_F(ListeningForTheMagicWordAudio, MagicWordAmongOtherWordsIsReportedOnceInTime) {
    int64_t begin = 0;
    int64_t end = 0;
    const auto script = conversation(true, &begin, &end);
    const std::vector<Report> reports = listen(script);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].index, 0);
    EXPECT_GT(reports[0].position, static_cast<uint64_t>(begin));
    EXPECT_LE(reports[0].position, static_cast<uint64_t>(end + kLatestRecognition))
        << "the word ended at " << end;
}

TEST_F(ListeningForTheMagicWordAudio, SilenceAndOtherWordsAreNotReported) {
    const auto script = conversation(false);
    EXPECT_TRUE(listen(script).empty());
}

} // namespace
