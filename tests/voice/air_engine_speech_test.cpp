// The listening engine on synthesised speech: a magic word trained from one recording, then said
// again, a little slower and higher, among other words.
#include "voice/air_engine.h"

#include "tests/support/temp_device_root.h"
#include "tests/voice/listening_fixtures.h"
#include "tests/voice/spoken_words.h"

#include <gtest/gtest.h>

namespace {

using voice_test::quiet;
using voice_test::speak;

constexpr const char* kVoice = "-v en-us -p 50 -s 165";

class AirEngineSpeech : public ::testing::Test {
protected:
    void SetUp() override {
        const auto take = speak(root, "computer", kVoice);
        ASSERT_FALSE(take.empty());
        magic = voice_test::train_tag(voice_test::in_window(take, 8820, 48510));
        ASSERT_FALSE(magic.is_null());
    }

    // Other words with pauses, optionally the magic word in the middle; `begin` and `end`
    // receive its sample span.
    std::vector<uint8_t> conversation(bool with_magic_word, int64_t* begin = nullptr,
                                      int64_t* end = nullptr) {
        std::vector<uint8_t> out = voice_test::joined(
            {quiet(22050), speak(root, "open the calendar", kVoice), quiet(13000),
             speak(root, "call home", "-v en-us -p 50 -s 150"), quiet(18000)});
        if (with_magic_word) {
            *begin = static_cast<int64_t>(out.size() / 2);
            const auto word = speak(root, "computer", "-v en-us -p 56 -s 150");
            out.insert(out.end(), word.begin(), word.end());
            *end = static_cast<int64_t>(out.size() / 2);
            const auto pause = quiet(22050);
            out.insert(out.end(), pause.begin(), pause.end());
        }
        const auto more =
            voice_test::joined({speak(root, "what time is it", kVoice), quiet(9000),
                                speak(root, "the weather is nice today", kVoice), quiet(33075)});
        out.insert(out.end(), more.begin(), more.end());
        return out;
    }

    test_support::TempDeviceRoot root;
    voice::VoiceTag magic;
};

TEST_F(AirEngineSpeech, MagicWordAmongOtherWordsIsReportedOnce) {
    int64_t begin = 0;
    int64_t end = 0;
    const auto audio = conversation(true, &begin, &end);
    voice::AirEngine engine;
    engine.set_tags({magic});
    voice_test::Microphone mic(engine);
    const auto found = mic.play(audio);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, 0);
    EXPECT_GT(found[0].position, begin);
    // The template keeps 8,815 samples after the word; half a second; buffer and poll.
    EXPECT_LE(found[0].position, end + 8815 + 11025 + 2 * voice_test::kBufferSamples);
}

TEST_F(AirEngineSpeech, OtherWordsAreNotReportedAtEitherSensitivity) {
    const auto audio = conversation(false);
    for (double sensitivity : {1.0, 0.5}) {
        voice::AirEngine engine;
        engine.set_tags({magic});
        engine.set_sensitivity(sensitivity);
        voice_test::Microphone mic(engine);
        EXPECT_TRUE(mic.play(audio).empty()) << "sensitivity " << sensitivity;
    }
}

} // namespace
