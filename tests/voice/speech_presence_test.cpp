// Whether a 2 s utterance holds anything that stands out of its own noise.
#include "voice/speech_presence.h"

#include "tests/support/temp_device_root.h"
#include "tests/voice/spoken_words.h"
#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using voice_test::SyntheticAudio;

constexpr int kUtterance = 44100; // 2 s, as training and recognition see it

TEST(SpeechPresence, SilenceAndSteadyNoiseHoldNoSpeechWhateverTheirLevel) {
    const struct {
        const char* what;
        std::vector<uint8_t> audio;
    } cases[] = {
        {"digital silence", voice_test::quiet(kUtterance)},
        {"a muted microphone's stray bits", SyntheticAudio().silence(kUtterance, 2).bytes()},
        {"faint noise", SyntheticAudio().silence(kUtterance, 20).bytes()},
        {"loud steady noise", SyntheticAudio().noise(kUtterance, 4000).bytes()},
        {"a steady hum", SyntheticAudio().tone(kUtterance, 3, 2000).bytes()},
        {"too short to measure", SyntheticAudio().tone(200, 20, 8000).bytes()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(voice::speech_stands_out(c.audio.data(), int(c.audio.size()))) << c.what;
    EXPECT_FALSE(voice::speech_stands_out(nullptr, 1000));
}

TEST(SpeechPresence, SoundRisingOutOfTheNoiseIsSpeech) {
    test_support::TempDeviceRoot root;
    const std::vector<uint8_t> word = voice_test::speak(root, "calendar", "-v en-us -s 150");
    ASSERT_FALSE(word.empty());
    const struct {
        const char* what;
        std::vector<uint8_t> audio;
    } cases[] = {
        {"a spoken word", voice_test::in_window(word, 4000, kUtterance)},
        {"a burst in faint noise", SyntheticAudio()
                                       .silence(15000, 20)
                                       .chord(9000, {10, 23, 41}, 1500)
                                       .silence(kUtterance - 24000, 20)
                                       .bytes()},
        {"a burst in loud noise", SyntheticAudio()
                                      .noise(15000, 800)
                                      .noise(9000, 8000)
                                      .noise(kUtterance - 24000, 800)
                                      .bytes()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(voice::speech_stands_out(c.audio.data(), int(c.audio.size()))) << c.what;
}

} // namespace
