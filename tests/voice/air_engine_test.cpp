/*
 * Plays synthetic sound into the listening engine in 200 ms buffers of 4,410 samples and checks
 * its state after them. Quiet buffers are kept as pre-roll; sound at the level threshold opens a
 * gate, the pre-roll and the sound enter the feature history, and the history is scored against
 * the trained tags. A match stands until take_result collects it. The tests go from the gate and
 * its counters to resets, then to detection of whole words, and end with a second thread polling
 * while buffers arrive.
 */
#include "voice/air_engine.h"

#include "voice/saturating_count.h"

#include "tests/voice/listening_fixtures.h"
#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <thread>

namespace {

using voice::AirEngine;
using voice::FeatureHistory;
using voice::VoiceTag;
using voice_test::kBufferBytes;
using voice_test::kBufferSamples;
using voice_test::Microphone;
using voice_test::SyntheticAudio;

// One 200 ms buffer of digital silence with `value` at sample `index` (none when index < 0).
std::vector<uint8_t> spike(int value, int index = 0) {
    std::vector<uint8_t> out(kBufferBytes, 0);
    if (index >= 0) {
        // Going through int16_t and then uint16_t gives the two's complement bits, stored low byte
        // first: 20000 becomes 20 4E and -32768 becomes 00 80.
        const auto u = static_cast<uint16_t>(static_cast<int16_t>(value));
        out[2 * index] = static_cast<uint8_t>(u);
        out[2 * index + 1] = static_cast<uint8_t>(u >> 8);
    }
    return out;
}

bool history_is_empty(AirEngine& engine) {
    // The lock is held for the whole check because history() returns a reference to data that a
    // feeding thread may change.
    os::ScopeLock guard(&engine.lock());
    const FeatureHistory& h = engine.history();
    // An empty history still has its frames, all equal to a default one, so both the frames and
    // the samples not yet turned into a frame have to be looked at.
    return h.pending_count() == 0 &&
           std::all_of(h.frames().begin(), h.frames().end(),
                       [](const voice::FeatureFrame& f) { return f == voice::FeatureFrame{}; });
}

// Three syllable-like bursts: a low tone, a two-tone chord and a high tone, with short pauses.
// `first_bin` and `chord_samples` bend it away from the trained form.
SyntheticAudio& magic_word(SyntheticAudio& a, int amplitude, int first_bin = 9,
                           int chord_samples = 4410) {
    // With the default lengths the word lasts 13,670 samples, about 0.62 s. The parts keep their
    // relative loudness: amplitude 12000 gives a chord of 7200 and a last tone of 9000.
    return a.tone(3970, first_bin, amplitude)
        .silence(1540)
        .chord(chord_samples, {22, 31}, amplitude * 6 / 10)
        .silence(1100)
        .tone(2650, 70, amplitude * 3 / 4);
}

// Another word: a noise burst, a long mid tone and a low chord.
SyntheticAudio& other_word(SyntheticAudio& a, int amplitude) {
    // At 13,400 samples it is almost as long as the magic word, so length alone does not tell the
    // two apart.
    return a.noise(3300, amplitude)
        .silence(1500)
        .tone(5500, 40, amplitude)
        .silence(900)
        .chord(2200, {12, 50}, amplitude / 2);
}

// The magic word trained as the application trains it: one 2.2 s recording.
VoiceTag trained_magic_word() {
    SyntheticAudio recording(3);
    recording.silence(11025);
    magic_word(recording, 12000);
    // Fills up to 48,510 samples, which is 2.2 s at 22,050 Hz. After 11,025 samples of lead and
    // 13,670 of word, 23,815 are left.
    recording.silence(48510 - static_cast<int>(recording.samples().size()));
    return voice_test::train_tag(recording.bytes());
}

VoiceTag trained_other_word() {
    SyntheticAudio recording(4);
    recording.silence(11025);
    other_word(recording, 12000);
    // Here 11,025 + 13,400 samples are used, so 24,085 fill the rest.
    recording.silence(48510 - static_cast<int>(recording.samples().size()));
    return voice_test::train_tag(recording.bytes());
}

// A stream of two seconds of faint noise, the sound, and two more seconds; `begin` and `end`
// receive the sound's sample span.
std::vector<uint8_t> in_quiet(const std::function<void(SyntheticAudio&)>& sound, uint32_t seed,
                              int64_t* begin = nullptr, int64_t* end = nullptr) {
    SyntheticAudio a(seed);
    // 44,100 samples are exactly ten buffers, so the sound begins on a buffer boundary.
    a.silence(2 * 22050);
    if (begin)
        *begin = static_cast<int64_t>(a.samples().size());
    sound(a);
    if (end)
        *end = static_cast<int64_t>(a.samples().size());
    // A report comes only after half a second without a better match, so the stream has to go on
    // well past the sound; two seconds leave room for that.
    a.silence(2 * 22050);
    return a.bytes();
}

// --- the gate: silence, the level threshold and the pre-roll ---

TEST(AirEngine, NewEngineKeepsSilenceAsPreRollAndScoresNothing) {
    AirEngine engine;
    engine.set_tags({trained_magic_word()});
    Microphone mic(engine);
    const std::vector<uint8_t> silence = SyntheticAudio(1).silence(6 * kBufferSamples).bytes();
    // Each buffer adds 8,820 bytes until the pre-roll holds 44,100, one second of 16-bit samples.
    // The sixth buffer pushes out the oldest one and the fill stays the same.
    const int expected_fill[] = {8820, 17640, 26460, 35280, 44100, 44100};
    for (int i = 0; i < 6; ++i) {
        mic.deliver(silence, static_cast<size_t>(i) * kBufferBytes);
        const AirEngine::State s = engine.state();
        EXPECT_EQ(s.pre_roll_fill, expected_fill[i]) << "buffer " << i;
        EXPECT_GE(s.quiet_samples, AirEngine::kQuietSamples);
        // Index -1 and score 1.0 together stand for no match; a lower score is a better one.
        EXPECT_EQ(s.best_index, -1);
        EXPECT_EQ(s.best, 1.0);
        EXPECT_FALSE(engine.is_recognized());
    }
    EXPECT_TRUE(history_is_empty(engine));
}

// The threshold starts at 16,384 and moves at most one step for each buffer, according to how the
// buffer's peak compares with half and with twice the threshold.
TEST(AirEngine, LevelThresholdFollowsTheSignalWithinItsBounds) {
    struct Case {
        const char* what;
        std::vector<int> peaks; // one buffer each
        int32_t threshold;
    };
    // Twenty silent buffers are more than enough to reach the lower bound: 16,384 x 0.9^20 is
    // about 1,990, well below 3,276.
    const std::vector<int> quiet20(20, 0);
    auto then = [&](std::vector<int> more) {
        std::vector<int> all = quiet20;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Steps are cut to whole numbers: 16,384 x 9 / 10 gives 14,745, then 13,270, then 11,943. From
    // the lower bound, 3,276 x 10 / 9 gives 3,640. Twice 3,276 is 6,552, so 6,552 still keeps the
    // threshold and 6,553 is the first peak to raise it.
    const Case cases[] = {
        {"peak below half lowers by a tenth", {8191}, 14745},
        {"peak at half keeps it", {8192}, 16384},
        {"three quiet buffers", {0, 0, 0}, 11943},
        {"full scale does not pass the upper bound", {32767}, 16384},
        {"long silence stops at the lower bound", quiet20, 3276},
        {"peak at twice keeps it", then({6552}), 3276},
        {"peak above twice raises by a ninth", then({6553}), 3640},
        {"-32,768 is full scale, not a negative level", then({-32768}), 3640},
        {"loud speech stops at the upper bound", then(std::vector<int>(30, 32767)), 16384},
    };
    for (const Case& c : cases) {
        AirEngine engine;
        Microphone mic(engine);
        // The peak is a single sample among zeros, so an average over the buffer could not give
        // these results.
        for (int peak : c.peaks)
            mic.deliver(spike(peak, 2000), 0);
        EXPECT_EQ(engine.state().level_threshold, c.threshold) << c.what;
    }
}

TEST(AirEngine, QuietSamplesCountFromTheLastSampleAtTheThreshold) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> samples; // value, index in the buffer
        int32_t quiet;
    };
    // The count is the buffer length less the position after the last loud sample: with the last
    // one at index 4000, 4,410 - 4,001 = 409. Without a loud sample the whole buffer is added to
    // the 22,050 a new engine starts with.
    const Case cases[] = {
        {"one loud sample", {{20000, 1000}}, 4410 - 1001},
        {"the last loud sample counts", {{20000, 10}, {-20000, 4000}}, 409},
        {"a sample at the threshold is sound", {{16384, 4409}}, 0},
        {"a sample just below it is not", {{16383, 4409}}, 22050 + 4410},
        {"-32,768 is sound", {{-32768, 100}}, 4309},
        {"-16,384 is sound", {{-16384, 4000}}, 409},
    };
    for (const Case& c : cases) {
        AirEngine engine;
        Microphone mic(engine);
        std::vector<uint8_t> buffer = spike(0, -1);
        // Copies just the two bytes of each sample, so that several spikes can share one buffer.
        for (auto [value, index] : c.samples) {
            const std::vector<uint8_t> one = spike(value, index);
            buffer[2 * index] = one[2 * index];
            buffer[2 * index + 1] = one[2 * index + 1];
        }
        mic.deliver(buffer, 0);
        const AirEngine::State s = engine.state();
        EXPECT_EQ(s.quiet_samples, c.quiet) << c.what;
        // Sound within the last second is scored, not kept as pre-roll.
        EXPECT_EQ(s.pre_roll_fill == 0, c.quiet < AirEngine::kQuietSamples) << c.what;
    }
}

TEST(AirEngine, SoundKeepsTheGateOpenForOneSecond) {
    AirEngine engine;
    Microphone mic(engine);
    mic.deliver(spike(20000, 1000), 0);
    // The first buffer leaves 4,410 - 1,001 = 3,409 quiet samples, and each silent one adds 4,410.
    // The fourth sum, 21,049, is still under 22,050, so the gate stays open.
    const int32_t expected[] = {7819, 12229, 16639, 21049};
    for (int32_t quiet : expected) {
        mic.deliver(spike(0, -1), 0);
        EXPECT_EQ(engine.state().quiet_samples, quiet);
        EXPECT_EQ(engine.state().pre_roll_fill, 0);
    }
    // This buffer takes the count past one second, and the whole of it goes to the pre-roll
    // instead of being scored.
    mic.deliver(spike(0, -1), 0);
    EXPECT_EQ(engine.state().quiet_samples, 25459);
    EXPECT_EQ(engine.state().pre_roll_fill, kBufferBytes);
}

TEST(AirEngine, PreRollEntersTheHistoryAheadOfTheSound) {
    struct Case {
        const char* what;
        std::vector<int> quiet_buffers; // byte lengths
        int kept;                       // bytes of the quiet audio that reach the history
    };
    const Case cases[] = {
        {"two buffers", {8820, 8820}, 17640},
        {"more than a second keeps the last second", std::vector<int>(7, 8820), 44100},
        {"a buffer longer than the pre-roll keeps its end", {8820, 50000}, 44100},
        {"odd sizes", {1000, 3000, 8820}, 12820},
        {"the last second begins inside a buffer", {3000, 8820, 8820, 8820, 8820, 8820}, 44100},
    };
    for (const Case& c : cases) {
        AirEngine engine;
        voice_test::Microphone mic(engine);
        int total = 0;
        for (int n : c.quiet_buffers)
            total += n;
        // A faint tone, always below the threshold, so its features are not zero.
        const std::vector<uint8_t> lead = SyntheticAudio(5).tone(total / 2, 20, 1500).bytes();
        int offset = 0;
        for (int n : c.quiet_buffers) {
            mic.feed_consumer(voice_test::pcm(lead.data() + offset, n));
            offset += n;
        }
        // Checked before the loud buffer arrives, because that buffer empties the pre-roll into
        // the history.
        ASSERT_EQ(engine.state().pre_roll_fill, c.kept) << c.what;
        const std::vector<uint8_t> loud = SyntheticAudio(6).tone(kBufferSamples, 30, 20000).bytes();
        mic.deliver(loud, 0);
        EXPECT_EQ(engine.state().pre_roll_fill, 0) << c.what;

        // The reference history gets the kept end of the quiet audio in one piece, then the loud
        // buffer. For lengths 8,820 and 50,000 the total is 58,820, so the kept part starts at
        // byte 14,720. Equal frames show that the pre-roll came out complete, in order and ahead
        // of the sound.
        FeatureHistory expected;
        expected.push_samples(lead.data() + (total - c.kept), c.kept);
        expected.push_samples(loud.data(), kBufferBytes);
        os::ScopeLock guard(&engine.lock());
        EXPECT_TRUE(engine.history().frames() == expected.frames()) << c.what;
        EXPECT_EQ(engine.history().pending_count(), expected.pending_count()) << c.what;
    }
}

TEST(AirEngine, SampleCountersStopAtTheLargestValue) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t count, added, sum;
    };
    // The third row reaches the maximum exactly; the fourth would pass it by one and is the
    // smallest sum that has to be cut.
    const Case cases[] = {
        {0, 4410, 4410},
        {22050, 4410, 26460},
        {kMax - 4410, 4410, kMax},
        {kMax - 4409, 4410, kMax},
        {kMax, 4410, kMax},
        {kMax, 0, kMax},
        {2000000000, 2000000000, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voice::saturating_add(c.count, c.added), c.sum) << c.count << " + " << c.added;

    // The engine's own counters: a match stands, then more than 2^31 samples of silence pass
    // (27 hours of listening). Counters that wrapped round would make the silence look like
    // sound to score and withdraw the match.
    AirEngine engine;
    engine.set_tags({trained_magic_word()});
    engine.set_sensitivity(0.5);
    Microphone mic(engine);
    const auto audio = in_quiet([](SyntheticAudio& a) { magic_word(a, 12000); }, 9);
    // The buffers are delivered without collecting the result, so the match is still standing when
    // the long silence begins.
    for (size_t offset = 0; offset < audio.size(); offset += kBufferBytes)
        mic.deliver(audio, offset);
    ASSERT_TRUE(engine.is_recognized());
    const AirEngine::State before = engine.state();

    // 4,194,304 samples, about 190 s of silence; one such buffer is fed again and again.
    constexpr int kLongSamples = 1 << 22;
    const std::vector<uint8_t> zeros(2 * kLongSamples, 0);
    const voice::PcmBuffer silence = voice_test::pcm(zeros.data(), 2 * kLongSamples);
    // Runs 512 times, 2^31 samples in all, one more than an int32_t can hold. The loop counter is
    // 64 bits wide because it has to pass kMax to end the loop.
    for (int64_t heard = 0; heard <= kMax; heard += kLongSamples)
        mic.feed_consumer(silence);
    const AirEngine::State after = engine.state();
    EXPECT_EQ(after.quiet_samples, kMax);
    EXPECT_EQ(after.samples_since_best, kMax);
    EXPECT_EQ(after.pre_roll_fill, AirEngine::kPreRollBytes);
    // The silence must neither replace nor withdraw the match: it has the same index and score as
    // before and can still be collected.
    EXPECT_EQ(after.best_index, before.best_index);
    EXPECT_EQ(after.best, before.best);
    EXPECT_TRUE(engine.is_recognized());
}

// --- the engine's state ---

TEST(AirEngine, WithoutTagsSoundIsHeardButNothingMatches) {
    AirEngine engine;
    Microphone mic(engine);
    const auto audio = in_quiet([](SyntheticAudio& a) { magic_word(a, 12000); }, 9);
    EXPECT_TRUE(mic.play(audio).empty());
    // Shows that the gate did open and that features were computed, so the missing match comes
    // from the missing tags.
    EXPECT_FALSE(history_is_empty(engine));
    EXPECT_EQ(engine.state().best_index, -1);
    EXPECT_EQ(engine.state().best, 1.0);
}

TEST(AirEngine, ResetForgetsTheSoundAndKeepsThresholdSensitivityAndTags) {
    AirEngine engine;
    engine.set_tags({trained_magic_word()});
    engine.set_sensitivity(0.5);
    Microphone mic(engine);
    int64_t end = 0;
    const auto audio = in_quiet([](SyntheticAudio& a) { magic_word(a, 12000); }, 9, nullptr, &end);
    // Stops one second after the sound, counted in bytes at two per sample. The stream goes on for
    // two seconds, so the last buffer still lies inside it. Nothing collects the result, which
    // leaves a match for reset to clear.
    for (size_t offset = 0; offset < static_cast<size_t>(2 * (end + 22050)); offset += kBufferBytes)
        mic.deliver(audio, offset);
    const AirEngine::State before = engine.state();
    ASSERT_EQ(before.best_index, 0);
    ASSERT_LT(before.best, 0.5);
    // The threshold must have moved away from its starting value, or the later check could not
    // tell a kept threshold from one set back.
    ASSERT_LT(before.level_threshold, AirEngine::kMaxLevelThreshold);

    engine.reset();
    const AirEngine::State after = engine.state();
    EXPECT_EQ(after.best_index, -1);
    EXPECT_EQ(after.best, 1.0);
    EXPECT_EQ(after.samples_since_best, 0);
    // The count goes back to a full second, not to 0, so the gate is closed after a reset and
    // quiet audio goes to the pre-roll.
    EXPECT_EQ(after.quiet_samples, AirEngine::kQuietSamples);
    EXPECT_EQ(after.pre_roll_fill, 0);
    EXPECT_TRUE(history_is_empty(engine));
    EXPECT_EQ(after.level_threshold, before.level_threshold);
    EXPECT_EQ(after.sensitivity, 0.5);
    EXPECT_EQ(engine.tags().size(), 1u);
}

TEST(AirEngine, OnlyANewSensitivityOrNewTagsReset) {
    const VoiceTag tag = trained_magic_word();
    AirEngine engine;
    engine.set_tags({tag});
    Microphone mic(engine);
    int64_t end = 0;
    const auto audio = in_quiet([](SyntheticAudio& a) { magic_word(a, 12000); }, 9, nullptr, &end);
    // Leaves a match standing, uncollected, so that a reset shows as best_index going back to -1.
    const auto hear_the_word = [&] {
        for (size_t offset = 0; offset < static_cast<size_t>(2 * (end + 22050));
             offset += kBufferBytes)
            mic.deliver(audio, offset);
    };
    hear_the_word();
    ASSERT_EQ(engine.state().best_index, 0);

    // 1.0 is the value the engine already has. Setting it again must leave the match alone, since
    // a caller may repeat the setting while listening.
    engine.set_sensitivity(1.0); // unchanged
    EXPECT_EQ(engine.state().best_index, 0);
    engine.set_sensitivity(0.5);
    EXPECT_EQ(engine.state().best_index, -1);
    EXPECT_EQ(engine.state().sensitivity, 0.5);

    hear_the_word();
    ASSERT_EQ(engine.state().best_index, 0);
    // New tags clear the match, because its index refers to the old list, but the sensitivity of
    // 0.5 stays.
    engine.set_tags({tag, VoiceTag()});
    EXPECT_EQ(engine.state().best_index, -1);
    EXPECT_EQ(engine.state().sensitivity, 0.5);

    // The list handed out shares the templates.
    const std::vector<VoiceTag> listed = engine.tags();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].variant(0).frame_count, tag.variant(0).frame_count);
    // The list passed to set_tags was a temporary and is gone by now, and the engine's first list
    // has been replaced, so neither adds to the count.
    EXPECT_EQ(tag.use_count(), 3); // ours, the engine's and the listed copy
    EXPECT_TRUE(listed[1].is_null());
}

// --- detection ---

TEST(AirEngine, TrainedWordIsReportedOnceHalfASecondAfterItsBestMatch) {
    // The same template, trained at 12000, has to match at half that level and at two and a half
    // times it.
    for (int amplitude : {6000, 12000, 30000}) {
        AirEngine engine;
        engine.set_tags({trained_magic_word()});
        Microphone mic(engine);
        int64_t begin = 0;
        int64_t end = 0;
        const auto audio = in_quiet([&](SyntheticAudio& a) { magic_word(a, amplitude); },
                                    11 + amplitude, &begin, &end);
        int last_improvement = -1;
        int first_recognized = -1;
        std::vector<int64_t> reports;
        double best = 1.0;
        for (size_t offset = 0, i = 0; offset < audio.size(); offset += kBufferBytes, ++i) {
            mic.deliver(audio, offset);
            const AirEngine::State s = engine.state();
            // Follows the engine's best score from outside to learn in which buffer the match last
            // improved.
            if (s.best < best) {
                best = s.best;
                last_improvement = static_cast<int>(i);
            }
            if (engine.is_recognized()) {
                if (first_recognized < 0)
                    first_recognized = static_cast<int>(i);
                EXPECT_EQ(engine.take_result(), 0);
                reports.push_back(mic.position());
                // Tracking starts over after a report. Any score below 1.0 from then on would move
                // last_improvement and break the comparison after the loop.
                best = 1.0;
            }
        }
        ASSERT_EQ(reports.size(), 1u) << "amplitude " << amplitude;
        // Two more buffers count 8,820 samples, the third 13,230: more than half a second.
        EXPECT_EQ(first_recognized, last_improvement + 3) << "amplitude " << amplitude;
        EXPECT_GT(reports[0], begin);
        // The limit is 8,815 samples of audio that a template keeps after the word, half a second
        // of waiting and two buffers: 28,660 samples or 1.3 s after the end of the word.
        EXPECT_LE(reports[0], end + 8815 + 11025 + 2 * kBufferSamples);
    }
}

TEST(AirEngine, SilenceAndOtherSoundsAreNotReported) {
    struct Case {
        const char* what;
        std::function<void(SyntheticAudio&)> sound;
    };
    // The last row plays only the first of the word's three parts, at the trained pitch and level,
    // so a partial match must not be enough.
    const Case cases[] = {
        {"faint noise", [](SyntheticAudio& a) { a.silence(5 * 22050, 300); }},
        {"another word", [](SyntheticAudio& a) { other_word(a, 12000); }},
        {"a steady tone", [](SyntheticAudio& a) { a.tone(3 * 22050, 9, 12000); }},
        {"loud noise", [](SyntheticAudio& a) { a.noise(2 * 22050, 20000); }},
        {"a clipped square wave", [](SyntheticAudio& a) { a.clipped(22050, 50); }},
        {"the word's first syllable", [](SyntheticAudio& a) { a.tone(3970, 9, 12000); }},
    };
    for (const Case& c : cases) {
        // Each sound gets a new engine, so no history or lowered threshold carries over from the
        // row before.
        AirEngine engine;
        engine.set_tags({trained_magic_word()});
        Microphone mic(engine);
        EXPECT_TRUE(mic.play(in_quiet(c.sound, 21)).empty()) << c.what;
        EXPECT_FALSE(engine.is_recognized()) << c.what;
    }
}

TEST(AirEngine, StricterSensitivityRejectsAWeakMatch) {
    struct Case {
        const char* what;
        std::function<void(SyntheticAudio&)> sound;
        size_t at_normal;
        size_t at_strict;
    };
    // The two middle rows separate the settings: a chord of 8,000 or 2,000 samples instead of
    // 4,410 still passes at 1.0 but not at 0.5. Moving the first tone from bin 9 to bin 16 fails
    // at both.
    const Case cases[] = {
        {"as trained", [](SyntheticAudio& a) { magic_word(a, 12000); }, 1, 1},
        {"middle syllable drawn out", [](SyntheticAudio& a) { magic_word(a, 12000, 9, 8000); }, 1,
         0},
        {"middle syllable hurried", [](SyntheticAudio& a) { magic_word(a, 12000, 9, 2000); }, 1, 0},
        {"first syllable far higher", [](SyntheticAudio& a) { magic_word(a, 12000, 16); }, 0, 0},
    };
    for (const Case& c : cases)
        for (double sensitivity : {1.0, 0.5}) {
            AirEngine engine;
            engine.set_tags({trained_magic_word()});
            engine.set_sensitivity(sensitivity);
            Microphone mic(engine);
            EXPECT_EQ(mic.play(in_quiet(c.sound, 31)).size(),
                      sensitivity == 1.0 ? c.at_normal : c.at_strict)
                << c.what << " at sensitivity " << sensitivity;
        }
}

TEST(AirEngine, ReportsTheIndexOfTheTagHeard) {
    AirEngine engine;
    // The confirmation list: an empty entry first, then two words.
    engine.set_tags({VoiceTag(), trained_other_word(), trained_magic_word()});
    Microphone mic(engine);
    // The same engine hears both words in turn, so the second result also shows that the first
    // report left nothing behind.
    const auto magic = mic.play(in_quiet([](SyntheticAudio& a) { magic_word(a, 12000); }, 41));
    ASSERT_EQ(magic.size(), 1u);
    // The index is the place in the list given to set_tags; the null tag is never reported but
    // still takes place 0.
    EXPECT_EQ(magic[0].index, 2);
    const auto other = mic.play(in_quiet([](SyntheticAudio& a) { other_word(a, 9000); }, 42));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].index, 1);
    // With no match standing, take_result gives -1.
    EXPECT_EQ(engine.take_result(), -1);
}

} // namespace

namespace {

// The queue's worker delivers while the UI thread polls, as in the application.
TEST(AirEngineThreads, PollsWhileBuffersArriveReportEachWordAtMostOnce) {
    constexpr int kWords = 3;
    SyntheticAudio a(51);
    // Two seconds of faint noise before each word, and once more after the last, give every match
    // its half second to settle.
    for (int i = 0; i < kWords; ++i) {
        a.silence(2 * 22050);
        magic_word(a, 12000);
    }
    a.silence(2 * 22050);
    const std::vector<uint8_t> audio = a.bytes();

    AirEngine engine;
    engine.set_tags({trained_magic_word()});
    Microphone mic(engine);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (size_t offset = 0; offset < audio.size(); offset += kBufferBytes)
            mic.deliver(audio, offset);
        done = true;
    });
    std::vector<int32_t> reports;
    for (bool last = false; !last;) {
        // Read before the poll, so one more full poll follows the worker's last buffer. Reading it
        // afterwards could end the loop with a match still uncollected.
        last = done;
        // These calls use the engine from this thread while the worker is feeding it, so they
        // compete with on_data for its data.
        EXPECT_EQ(engine.tags().size(), 1u);
        engine.set_sensitivity(1.0); // unchanged: no reset
        if (engine.is_recognized())
            reports.push_back(engine.take_result());
    }
    // The check that can leave the test early comes after the join: returning with the thread
    // still joinable would end the whole program.
    worker.join();
    // The exact number depends on how the threads interleave, as the engine holds one result at a
    // time and a later word can arrive before an earlier one is collected.
    ASSERT_GE(reports.size(), 1u);
    EXPECT_LE(reports.size(), static_cast<size_t>(kWords));
    for (int32_t index : reports)
        EXPECT_EQ(index, 0);
}

} // namespace
