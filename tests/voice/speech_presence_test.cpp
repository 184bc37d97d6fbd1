// Whether a 2 s utterance holds anything that stands out of its own noise.
#include "voice/speech_presence.h"

#include "tests/support/temp_device_root.h"
#include "tests/voice/spoken_words.h"
#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using voice_test::SyntheticAudio;

constexpr int kUtterance = 44100; // 2 s, as training and recognition see it

// Loudness alone must not decide. Steady noise of level 4000 is refused here, while the next test
// wants a burst of only 1500 accepted because it rises out of noise of level 20.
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
    // The length is passed in bytes: 44,100 samples make 88,200.
    for (const auto& c : cases)
        EXPECT_FALSE(voice::speech_stands_out(c.audio.data(), int(c.audio.size()))) << c.what;
    // A null pointer gives false even with a length that is not zero.
    EXPECT_FALSE(voice::speech_stands_out(nullptr, 1000));
}

TEST(SpeechPresence, SoundRisingOutOfTheNoiseIsSpeech) {
    test_support::TempDeviceRoot root;
    const std::vector<uint8_t> word = voice_test::speak(root, "calendar", "-v en-us -s 150");
    // Checked first, so that a synthesiser giving no sound fails here and is not mistaken for a
    // detector that missed a word.
    ASSERT_FALSE(word.empty());
    // The pieces of each burst add up to a full utterance: 15,000 + 9,000 + 20,100 = 44,100
    // samples.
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

// The spoken part of the synthesiser's output: its silence before and after taken off.
std::vector<uint8_t> voiced(const std::vector<uint8_t>& audio) {
    const auto loud = [&](std::size_t i) {
        // Joins two bytes, low one first, and the int16_t cast brings back the sign: 0x2C 0x01 is
        // 300 and not loud, 0x00 0xFF is -256. `i` counts samples, not bytes.
        return std::abs(int16_t(audio[2 * i] | audio[2 * i + 1] << 8)) > 300;
    };
    std::size_t first = 0;
    std::size_t last = audio.size() / 2;
    // The kept range is [first, last) in samples. If no sample is loud, first reaches last and the
    // result is empty, which the caller checks for.
    while (first < last && !loud(first))
        ++first;
    while (last > first && !loud(last - 1))
        --last;
    return std::vector<uint8_t>(audio.begin() + std::ptrdiff_t(2 * first),
                                audio.begin() + std::ptrdiff_t(2 * last));
}

// `audio` with a steady noise of `level` added, as a real microphone hears it.
std::vector<uint8_t> in_noise(std::vector<uint8_t> audio, int level) {
    const std::vector<uint8_t> noise =
        SyntheticAudio(7).noise(int(audio.size() / 2), level).bytes();
    // The bound i + 1 skips a lone last byte, which stays as it was.
    for (std::size_t i = 0; i + 1 < audio.size(); i += 2) {
        // Added as int, so the sum cannot overflow 16 bits: 32,000 + 2,000 is 34,000, which is
        // then held at 32,767 and does not wrap round to a negative sample.
        const int sum =
            int16_t(audio[i] | audio[i + 1] << 8) + int16_t(noise[i] | noise[i + 1] << 8);
        const auto clamped = uint16_t(int16_t(std::clamp(sum, -32768, 32767)));
        audio[i] = uint8_t(clamped & 0xFF);
        audio[i + 1] = uint8_t(clamped >> 8);
    }
    return audio;
}

TEST(SpeechPresence, OnlySpeechCutOffByTheRecordingsEndRunsToTheEnd) {
    test_support::TempDeviceRoot root;
    for (const char* text : {"calendar", "open the calendar please"}) {
        SCOPED_TRACE(text);
        // Trimmed so that `length` measures the sound itself. With quiet ends left on, a case
        // meant to cut off speech might cut off only silence.
        const std::vector<uint8_t> word = voiced(voice_test::speak(root, text, "-v en-us -s 150"));
        ASSERT_FALSE(word.empty());
        const int length = int(word.size() / 2);
        // Keeps the uncut cases valid. The lead for 0.2 s stays above zero, and speech starting at
        // sample 2,000 ends before 41,690, over 0.1 s from the end.
        ASSERT_LT(length, kUtterance - 4410);
        // A lead of kUtterance - length puts the last sample of speech at the very end, and
        // anything added to it is pushed outside. For 13,230 samples with a third cut off, the
        // lead is 35,280, leaving 8,820 inside and 4,410 lost.
        const struct {
            const char* what;
            int lead; // samples before the speech
            bool cut;
        } cases[] = {
            {"said at once", 2000, false},
            {"ending 0.2 s before the end", kUtterance - length - 4410, false},
            {"ending 0.12 s before the end", kUtterance - length - 2646, false},
            {"a tenth cut off", kUtterance - length + length / 10, true},
            {"a third cut off", kUtterance - length + length / 3, true},
            {"half cut off", kUtterance - length / 2, true},
        };
        for (const auto& c : cases) {
            for (int noise : {0, 30}) {
                // Built afresh on each pass, so the noise of one pass does not carry over into the
                // next.
                std::vector<uint8_t> audio = voice_test::in_window(word, c.lead, kUtterance);
                if (noise)
                    audio = in_noise(audio, noise);
                EXPECT_EQ(voice::speech_runs_to_end(audio.data(), int(audio.size())), c.cut)
                    << c.what << ", noise " << noise;
            }
        }
    }
}

// Noise and hum last up to the final sample too, so sound at the end is not enough; it must also
// stand out from the rest of the recording.
TEST(SpeechPresence, SilenceAndNoiseDoNotRunToTheEnd) {
    const std::vector<uint8_t> cases[] = {
        voice_test::quiet(kUtterance),
        SyntheticAudio().silence(kUtterance, 20).bytes(),
        SyntheticAudio().noise(kUtterance, 4000).bytes(),
        SyntheticAudio().tone(kUtterance, 3, 2000).bytes(),
        // A burst that ends well inside, in faint noise.
        SyntheticAudio()
            .silence(15000, 20)
            .chord(9000, {10, 23, 41}, 1500)
            .silence(20100, 20)
            .bytes(),
    };
    for (const auto& audio : cases)
        EXPECT_FALSE(voice::speech_runs_to_end(audio.data(), int(audio.size())));
    EXPECT_FALSE(voice::speech_runs_to_end(nullptr, 1000));
    // The same burst going on to the end.
    const std::vector<uint8_t> cut =
        SyntheticAudio().silence(35000, 20).chord(9100, {10, 23, 41}, 1500).bytes();
    // 35,000 + 9,100 = 44,100, so the burst is still sounding at the last sample.
    EXPECT_TRUE(voice::speech_runs_to_end(cut.data(), int(cut.size())));
}

} // namespace
