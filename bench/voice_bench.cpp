// Speed of the recogniser's hot paths, reported as real-time factors: processing time divided by
// the duration of the audio handled (below 1 keeps up with the microphone; "250u" is 0.00025).
#include "voice/feature_history.h"
#include "voice/matcher.h"
#include "voice/tag_builder.h"
#include "voice/voice_tag.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Sample rate of all the generated audio; a sample takes two bytes, so one second is 44100 bytes
// and the 8820-byte buffer below holds 4410 samples.
constexpr int kRate = 22050;
constexpr int kBufferBytes = 8820; // 200 ms

// Syllable-like tones and noise bursts with pauses, 16-bit little-endian.
std::vector<uint8_t> speech_like(int samples, uint32_t seed) {
    std::vector<uint8_t> out;
    out.reserve(2 * samples);
    // The sequence depends on the seed alone, so each run measures the same audio. Unsigned
    // arithmetic lets both multiplications wrap without undefined behaviour.
    uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        // A syllable lasts 2500 samples (about 113 ms) and the seed shifts where the cycle of
        // seven begins. Kinds 0, 3 and 6 are tones at 150, 840 and 1530 Hz, 1 and 4 are noise, 2
        // and 5 leave only the faint background. With seed 3, sample 5000 gives (2 + 3) % 7 = 5, a
        // pause.
        const int syllable = (i / 2500 + static_cast<int>(seed)) % 7;
        const double freq = 150.0 + 230.0 * syllable;
        double x = (state >> 16) % 200 - 100.0;
        if (syllable % 3 == 0)
            x += 9000 * std::sin(2 * 3.14159265358979 * freq * i / kRate);
        else if (syllable % 3 == 1)
            x += static_cast<double>((state >> 8) % 12000) - 6000;
        // The loudest tone plus background stays within 9100, so the narrowing to 16 bits cannot
        // overflow. The unsigned copy makes the shift below yield the plain high byte.
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(x));
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(s >> 8));
    }
    return out;
}

voice::VoiceTag trained_tag(uint32_t seed) {
    // Silence surrounds the second of speech: 6000 samples before it and 20000 after, 48050
    // samples in all.
    std::vector<uint8_t> audio(2 * 6000, 0);
    const std::vector<uint8_t> spoken = speech_like(kRate, seed);
    audio.insert(audio.end(), spoken.begin(), spoken.end());
    audio.resize(audio.size() + 2 * 20000, 0);
    std::array<voice::TagVariant, voice::kVariantCount> variants;
    int start = 0, end = 0;
    voice::build_tag(audio.data(), static_cast<int>(audio.size()), start, end,
                     voice::kBuildAllVariants, variants);
    return voice::VoiceTag(std::move(variants), voice::default_tag_value());
}

// Times the benchmark loop and records its real-time factor for `audio_seconds` of audio an
// iteration.
class RealtimeFactor {
public:
    // The clock starts here, so construct this after all set-up and directly before the loop.
    RealtimeFactor(benchmark::State& state, double audio_seconds)
        : state_(state), audio_seconds_(audio_seconds), start_(std::chrono::steady_clock::now()) {}
    // Declared last in each benchmark, it is destroyed first, so freeing the other locals is not
    // timed. Ten iterations of 10 s of audio in 0.05 s give 0.05 / 100 = 0.0005.
    ~RealtimeFactor() {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        const double audio = audio_seconds_ * static_cast<double>(state_.iterations());
        // Without a completed iteration there is nothing to divide by, and no counter is set.
        if (audio > 0)
            state_.counters["realtime_factor"] = elapsed.count() / audio;
    }

private:
    benchmark::State& state_;
    double audio_seconds_;
    std::chrono::steady_clock::time_point start_;
};

void FeaturesOfTenSecondsOfAudio(benchmark::State& state) {
    const std::vector<uint8_t> audio = speech_like(10 * kRate, 1);
    voice::FeatureHistory history;
    RealtimeFactor rtf(state, 10.0);
    for (auto _ : state) {
        // Ten seconds are 441000 bytes, exactly 50 buffers. Each push takes a full buffer, so a
        // length that is no multiple of kBufferBytes would read past the end.
        for (size_t offset = 0; offset < audio.size(); offset += kBufferBytes)
            history.push_samples(audio.data() + offset, kBufferBytes);
        benchmark::DoNotOptimize(history.frames().data());
    }
}
BENCHMARK(FeaturesOfTenSecondsOfAudio)->Unit(benchmark::kMillisecond);

// One template variant against the stream after one 200 ms buffer, as continuous listening does
// for every template of the magic word.
void MatchVariantPerBuffer(benchmark::State& state) {
    const std::vector<uint8_t> audio = speech_like(4 * kRate, 2);
    voice::FeatureHistory history;
    // The stream is filled once, outside the timing, so the loop measures matching alone.
    history.push_samples(audio.data(), static_cast<int>(audio.size()));
    const voice::VoiceTag tag = trained_tag(3);
    const voice::TagVariant& variant = tag.variant(0);
    state.counters["template_frames"] = variant.frame_count;
    // Each iteration stands for the 0.2 s of audio in one buffer.
    RealtimeFactor rtf(state, 0.2);
    for (auto _ : state)
        benchmark::DoNotOptimize(voice::match_variant(history, variant, kBufferBytes));
}
BENCHMARK(MatchVariantPerBuffer)->Unit(benchmark::kMicrosecond);

// One 2.2 s utterance against 100 trained commands of three variants each.
void ScoreUtteranceAgainstHundredTags(benchmark::State& state) {
    std::vector<voice::VoiceTag> tags;
    for (uint32_t seed = 0; seed < 100; ++seed)
        tags.push_back(trained_tag(seed));
    std::vector<uint8_t> recording(2 * 4000, 0);
    const std::vector<uint8_t> spoken = speech_like(kRate, 42);
    recording.insert(recording.end(), spoken.begin(), spoken.end());
    // 2 * 22050 * 22 / 10 is 97020 bytes, or 48510 samples: 4000 silent, 22050 spoken and 22460
    // silent again.
    recording.resize(2 * kRate * 22 / 10, 0);
    const voice::TagVariant utterance =
        voice::utterance_features(recording.data(), static_cast<int>(recording.size()));
    voice::FeatureHistory scratch;
    state.counters["utterance_frames"] = utterance.frame_count;
    // One iteration makes all 300 comparisons, so the factor is the cost of the whole command set
    // for one utterance, not of one command.
    RealtimeFactor rtf(state, 2.2);
    for (auto _ : state) {
        float best = 3.0f;
        for (const voice::VoiceTag& tag : tags)
            for (int i = 0; i < voice::kVariantCount; ++i)
                best = std::min(best, voice::score_utterance(scratch, tag.variant(i), utterance));
        // Using the result keeps the compiler from dropping the scoring as dead code.
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(ScoreUtteranceAgainstHundredTags)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
