// The fast feature and matching paths give exactly what the plain computation gives: every bin,
// feature frame and score, on every kernel this processor runs, over tones, noise, silence,
// clipping and synthesised speech.
#include "voice/band_features.h"
#include "voice/fft.h"
#include "voice/fft_low_bins.h"
#include "voice/matcher.h"

#include "tests/support/temp_device_root.h"
#include "tests/voice/listening_fixtures.h"
#include "tests/voice/spoken_words.h"
#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using voice_test::SyntheticAudio;

struct Recording {
    std::string name;
    std::vector<int16_t> samples;
};

// Joins byte pairs, low byte first, so 0x34 0x12 becomes 0x1234 and 0xFF 0xFF becomes -1. An odd
// last byte is dropped by the halved size.
std::vector<int16_t> samples_of(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

std::vector<Recording> recordings() {
    test_support::TempDeviceRoot root;
    // The made-up entries aim at the extremes of the arithmetic. The lowest rail, for instance,
    // drives bin 0 to 512 * -32768 = -16,777,216.
    std::vector<Recording> out = {
        {"silence", std::vector<int16_t>(4096, 0)},
        {"faint noise", SyntheticAudio(3).silence(4096).samples()},
        {"loud noise", SyntheticAudio(5).noise(4096, 32767).samples()},
        {"tones", SyntheticAudio().tone(2048, 7, 32767).tone(2048, 133, 20000).samples()},
        {"chord", SyntheticAudio().chord(4096, {1, 20, 44, 90, 134, 200}, 5000).samples()},
        {"rails", SyntheticAudio().clipped(4096, 37).samples()},
        {"lowest rail", std::vector<int16_t>(1024, -32768)},
    };
    for (const char* text : {"computer", "open the calendar"})
        out.push_back({text, samples_of(voice_test::speak(root, text, "-v en-us -p 50 -s 165"))});
    return out;
}

// Reference for voice::band_features: it runs the full transform, then takes the square root of
// the bin-weighted power in each band.
voice::FeatureFrame plain_band_features(const int16_t* samples) {
    int64_t re[voice::kFftSize];
    int64_t im[voice::kFftSize];
    for (int i = 0; i < voice::kFftSize; ++i) {
        re[i] = samples[i];
        im[i] = 0;
    }
    voice::fft512(re, im);
    voice::FeatureFrame frame{};
    // Runs on across the bands, so a band starts at the bin where the previous one ended.
    int bin = 0;
    for (int band = 0; band < voice::kBandCount; ++band) {
        // A bin's power is at most about (512 * 32768)^2 = 2^48. Even 90 bins weighted by up to
        // 134 stay below 2^62, so the sum fits in 64 bits and its root in 32.
        int64_t sum = 0;
        for (int end = bin + voice::kBandBins[band]; bin < end; ++bin)
            sum += bin * (re[bin] * re[bin] + im[bin] * im[bin]);
        frame[band] = static_cast<int32_t>(std::sqrt(static_cast<double>(sum)));
    }
    return frame;
}

// The matcher computed window by window, each from scratch.
namespace plain {

constexpr int kHistoryFrames = voice::FeatureHistory::kFrameCount;
// Becomes 2.0 once match_variant scales it by 1 / 2^20.
constexpr int64_t kWorstCost = 0x200000;
constexpr int64_t kRejectDistance = 0x80000;
// How many windows a part may move, earlier or later, from the window being scored.
constexpr int kPartShift = 2;
// A template frame is compared with the window frame at its own position and the two after it.
constexpr int kReach = 3;

using Window = std::array<std::array<int32_t, voice::kBandCount>, kHistoryFrames + kReach - 1>;
using CostRows = std::array<std::array<int64_t, kHistoryFrames>, voice::kMaxParts>;

int64_t square(int64_t x) {
    return x * x;
}

// Rescales one band of the window relative to its minimum. It multiplies before dividing to keep
// precision: 500 above the minimum with a norm of 2000 and a maximum of 1024 gives 256.
void scale(const voice::FeatureFrame* x, const voice::FeatureFrame& least, int64_t norm, int frames,
           int b, Window& w) {
    for (int j = 0; j < frames; ++j) {
        const int64_t v = (static_cast<int64_t>(x[j][b]) - least[b]) * voice::kNormMax / norm;
        // The upper limit matters because the norm covers only frames inside the parts, so a loud
        // frame in a gap can exceed it.
        w[j][b] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, voice::kNormMax));
    }
}

// Fills column i of the cost table for the window that starts at x. The window is normalised
// first, using the template's part boundaries, and then either rejected as a whole or costed part
// by part.
void window_costs(const voice::FeatureFrame* x, const voice::TagVariant& t, Window& w,
                  CostRows& cost, int i) {
    const int frames = t.frame_count;
    // Filled before anything else, so that the early return below leaves a rejected window with
    // the worst cost in its column.
    for (auto& row : cost)
        row[i] = kWorstCost;
    voice::FeatureFrame least = x[0];
    for (int j = 1; j < frames; ++j)
        for (int b = 0; b < voice::kBandCount; ++b)
            least[b] = std::min(least[b], x[j][b]);
    uint64_t sum = 0;
    for (int p = 0; p < t.part_count; ++p)
        for (int j = t.part_start[p]; j < t.part_end[p]; ++j)
            for (int b = 0; b < voice::kBandCount; ++b)
                sum += static_cast<uint64_t>(square(static_cast<int64_t>(x[j][b]) - least[b]));
    // A window without any variation sums to 0; the lower limit of 1 keeps scale from dividing by
    // zero.
    const int64_t norm = std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(double(sum))));
    for (int b = 0; b < voice::kBandCount; ++b)
        scale(x, least, norm, frames, b, w);
    // Quick test on bands 0 and 2 only, frame against frame with no shift. A window at or over the
    // limit gets no part costs, even if shifting would have brought it closer.
    int64_t acc = 0;
    for (int b : {0, 2})
        for (int j = 0; j < frames; ++j)
            acc += square(w[j][b] - t.norm[j][b]);
    if (acc >= kRejectDistance)
        return;
    // The last template frames look up to two rows past the window, which scale does not fill.
    // Left alone, those rows would hold zeros and could pass for quiet frames.
    for (int k = 0; k < kReach - 1; ++k)
        w[frames + k].fill(voice::kNormMax);
    for (int p = 0; p < t.part_count; ++p) {
        // Stretches the parts to cover the template without gaps; a gap goes to the part before
        // it. Nine frames with starts 1, 4, 4 give 0-4, 4-4 and 4-9, and the empty middle part
        // costs 0.
        const int first = p == 0 ? 0 : t.part_start[p];
        const int end = p + 1 == t.part_count ? frames : t.part_start[p + 1];
        int64_t part_cost = 0;
        for (int j = first; j < end; ++j) {
            // Each frame picks its nearest match on its own, so neighbouring frames may pick the
            // same window frame.
            int64_t best = INT64_MAX;
            for (int k = 0; k < kReach; ++k) {
                int64_t d = 0;
                for (int b = 0; b < voice::kBandCount; ++b)
                    d += square(w[j + k][b] - t.norm[j][b]);
                best = std::min(best, d);
            }
            part_cost += best;
        }
        cost[p][i] = part_cost;
    }
}

// For templates that voice::match_variant does not answer with a special result.
float match_variant(const voice::FeatureHistory& history, const voice::TagVariant& t,
                    int new_bytes) {
    const int frames = t.frame_count;
    // Counts the hops covered by the new audio plus the pending samples. With 186 pending and 8820
    // new bytes that is (186 + 4410) / 384 = 11, so a 71-frame template spans 82 frames and is
    // tried in 12 windows.
    const uint64_t n = (history.pending_count() + new_bytes / 2) / voice::kFrameHop;
    const int span = static_cast<int>(std::min<uint64_t>(n + frames, kHistoryFrames));
    const int windows = span - frames + 1;
    auto w = std::make_unique<Window>();
    auto cost = std::make_unique<CostRows>();
    // The newest frame is last in the history, so the final window ends on it.
    const voice::FeatureFrame* oldest = history.frames().data() + (kHistoryFrames - span);
    for (int i = 0; i < windows; ++i)
        window_costs(oldest + i, t, *w, *cost, i);
    // Needs the whole cost table, because a part may take its cost from up to two windows later.
    // Parts shift independently of one another, and the total is capped at the worst cost.
    int64_t best = kWorstCost;
    for (int i = 0; i < windows; ++i) {
        int64_t total = 0;
        for (int p = 0; p < t.part_count; ++p) {
            int64_t least = kWorstCost;
            for (int q = std::max(i - kPartShift, 0); q <= std::min(i + kPartShift, windows - 1);
                 ++q)
                least = std::min(least, (*cost)[p][q]);
            total += least;
        }
        best = std::min(best, total);
    }
    return static_cast<float>(best) * (1.0f / 1048576.0f);
}

} // namespace plain

TEST(FastPaths, LowBinsAndFeaturesEqualThePlainTransformOnEveryKernel) {
    const std::vector<voice::Kernel> kernels = voice::usable_kernels();
    ASSERT_EQ(kernels.front(), voice::Kernel::plain);
    for (const Recording& r : recordings()) {
        SCOPED_TRACE(r.name);
        // Ensures at least five frames per recording, so speech that came out empty cannot pass
        // unnoticed.
        ASSERT_GE(r.samples.size(), 1024u);
        for (size_t at = 0; at + voice::kFftSize <= r.samples.size(); at += 128) {
            const int16_t* frame = r.samples.data() + at;
            int64_t re[voice::kFftSize];
            int64_t im[voice::kFftSize] = {};
            std::copy_n(frame, voice::kFftSize, re);
            voice::fft512(re, im);
            for (voice::Kernel kernel : kernels) {
                voice::LowBins bins;
                voice::fft512_low_bins(frame, bins, kernel);
                // The values are integers, so the kernels must agree bit for bit on the low bins;
                // no tolerance is allowed.
                ASSERT_TRUE(std::equal(bins.re, bins.re + voice::kLowBins, re) &&
                            std::equal(bins.im, bins.im + voice::kLowBins, im))
                    << "kernel " << static_cast<int>(kernel) << " at sample " << at;
            }
            ASSERT_EQ(voice::band_features(frame), plain_band_features(frame)) << at;
        }
    }
}

} // namespace

// Templates trained from speech and from tones, and made-up ones with values no training gives:
// parts with gaps and an empty part, norms far outside 0..1024.
std::vector<voice::TagVariant> templates(const test_support::TempDeviceRoot& root) {
    std::vector<voice::TagVariant> out;
    for (const auto& recording :
         {voice_test::in_window(voice_test::speak(root, "computer", "-v en-us -s 150"), 8820,
                                48510),
          voice_test::in_window(voice_test::speak(root, "call home", "-v en-gb -p 60"), 8820,
                                48510),
          SyntheticAudio(9)
              .silence(9000)
              .chord(15000, {6, 25, 70}, 8000)
              .noise(6000, 4000)
              .silence(18510)
              .bytes()}) {
        const voice::VoiceTag tag = voice_test::train_tag(recording);
        EXPECT_FALSE(tag.is_null());
        for (int i = 0; i < voice::kVariantCount && !tag.is_null(); ++i)
            out.push_back(tag.variant(i));
    }
    voice::TagVariant odd;
    odd.frame_count = 9;
    odd.part_count = 3;
    odd.part_start = {1, 4, 4};
    odd.part_end = {3, 4, 9};
    // Band 0 alone differs from a scaled value of 0 to 1024 by at least 31,743. Nine such squares
    // add up to over 9 billion, more than 32 bits can hold.
    for (int j = 0; j < odd.frame_count; ++j)
        odd.norm.push_back({static_cast<int16_t>(j % 2 ? -32768 : 32767), int16_t(200 * j),
                            int16_t(-900 * j), int16_t(1024 - 100 * j)});
    out.push_back(odd);
    return out;
}

TEST(FastPaths, MatchingEqualsThePlainMatcherOnEveryWindow) {
    test_support::TempDeviceRoot root;
    const std::vector<voice::TagVariant> variants = templates(root);
    std::vector<uint8_t> audio = SyntheticAudio(4).silence(30000).noise(20000, 9000).bytes();
    for (const char* text : {"computer", "open the calendar", "what time is it"}) {
        const std::vector<uint8_t> said = voice_test::speak(root, text, "-v en-us -p 45 -s 170");
        audio.insert(audio.end(), said.begin(), said.end());
    }
    const std::vector<uint8_t> tones =
        SyntheticAudio(6).tone(20000, 12, 30000).clipped(9000, 50).silence(20000).bytes();
    audio.insert(audio.end(), tones.begin(), tones.end());

    // One history takes the whole stream, so templates are also matched while it is still partly
    // filled with zero frames.
    voice::FeatureHistory history;
    int compared = 0;
    int matched = 0;
    for (size_t offset = 0; offset < audio.size(); offset += voice_test::kBufferBytes) {
        const int count =
            static_cast<int>(std::min<size_t>(voice_test::kBufferBytes, audio.size() - offset));
        history.push_samples(audio.data() + offset, count);
        // A buffer's new frames, and as many as a long utterance spreads the template over.
        for (int new_bytes : {count, 2 * voice::kFrameHop * 40, 2 * voice::kFrameHop * 500})
            for (size_t v = 0; v < variants.size(); ++v) {
                const float expected = plain::match_variant(history, variants[v], new_bytes);
                for (voice::Kernel kernel : voice::usable_kernels()) {
                    const float fast =
                        voice::match_variant(history, variants[v], new_bytes, kernel);
                    if (fast == voice::kNothingToCompare)
                        continue;
                    // Exact float comparison works because costs are integers of at most 2^21,
                    // which a float holds exactly, and the scale is a power of two.
                    ASSERT_EQ(fast, expected)
                        << "variant " << v << " at byte " << offset << ", new bytes " << new_bytes
                        << ", kernel " << static_cast<int>(kernel);
                    ++compared;
                    matched += fast < voice::kNoAlignment;
                }
            }
    }
    // Skipped results are not counted, so these limits keep the test from passing on too few
    // comparisons, or mostly on windows where nothing aligned.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(matched, compared / 2);
}
