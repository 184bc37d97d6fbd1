// Pins the whole chain on a small recording made in code: a tone, a noise burst and a chord with
// silence around them, as a user would train a three-syllable command.
#include "voice/air_engine.h"
#include "voice/feature_history.h"
#include "voice/matcher.h"
#include "voice/tag_builder.h"
#include "voice/voice_tag.h"

#include "tests/voice/listening_fixtures.h"
#include "tests/voice/memory_resource.h"
#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using voice_test::SyntheticAudio;

constexpr int kDroppedBytes = 8820; // training drops the first 200 ms

SyntheticAudio command_recording() {
    return SyntheticAudio(11)
        .silence(8820 / 2)
        .silence(6000)
        .tone(4000, 12, 9000)
        .silence(1500)
        .noise(3500, 7000)
        .silence(1200)
        .chord(4500, {25, 60}, 6000)
        .silence(20000);
}

// The same syllables in another order.
SyntheticAudio other_recording() {
    return SyntheticAudio(12)
        .silence(8820 / 2)
        .silence(6000)
        .chord(4500, {25, 60}, 6000)
        .silence(1500)
        .tone(4000, 12, 9000)
        .silence(1200)
        .noise(3500, 7000)
        .silence(20000);
}

uint64_t fnv1a(const void* data, size_t size, uint64_t h = 0xcbf29ce484222325ull) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    return fnv1a(bytes.data(), bytes.size());
}

int64_t in_units(float cost) {
    return static_cast<int64_t>(cost * 1048576.0f);
}

class VoiceGolden : public testing::Test {
protected:
    void SetUp() override {
        recording_ = command_recording().bytes();
        voice::build_tag(recording_.data() + kDroppedBytes,
                         static_cast<int>(recording_.size()) - kDroppedBytes, start_, end_,
                         voice::kBuildAllVariants, variants_);
        tag_ = voice::VoiceTag(variants_, voice::default_tag_value());
    }

    std::vector<uint8_t> recording_;
    int start_ = -1;
    int end_ = -1;
    std::array<voice::TagVariant, voice::kVariantCount> variants_;
    voice::VoiceTag tag_;
};

TEST_F(VoiceGolden, TrainingFindsTheSpokenRangeAndParts) {
    EXPECT_EQ(start_, 0);
    EXPECT_EQ(end_, 55030);
    struct Expected {
        int frames;
        int parts;
        std::array<int32_t, 3> start;
        std::array<int32_t, 3> end;
    };
    const Expected expected[] = {
        {71, 3, {0, 28, 41}, {27, 40, 71}},
        {67, 3, {0, 26, 39}, {25, 37, 67}},
        {75, 3, {0, 30, 43}, {29, 42, 75}},
    };
    for (int i = 0; i < voice::kVariantCount; ++i) {
        SCOPED_TRACE(i);
        const voice::TagVariant& v = variants_[i];
        EXPECT_EQ(v.frame_count, expected[i].frames);
        EXPECT_EQ(v.frame_count, ((end_ - start_) / 2 - 512) / voice::kVariantHops[i] + 1);
        EXPECT_EQ(v.part_count, expected[i].parts);
        EXPECT_EQ(v.part_start, expected[i].start);
        EXPECT_EQ(v.part_end, expected[i].end);
    }
}

// What the recording is made of, independently of the figures above: after the dropped 200 ms,
// a tone at bin 12 (band 0) over samples 6,000-10,000, noise over 11,500-15,000 and a chord of
// bins 25 and 60 (bands 1 and 3) over 16,200-20,700, with quiet between them. Every frame that
// lies wholly inside a syllable belongs to that syllable's part, and the tones' energy lies in
// their bands.
TEST_F(VoiceGolden, EachSyllableIsAPartAndEachToneLandsInItsBand) {
    struct Syllable {
        int begin;
        int end;
    };
    const Syllable syllables[] = {{6000, 10000}, {11500, 15000}, {16200, 20700}};
    ASSERT_EQ(start_, 0);
    for (int i = 0; i < voice::kVariantCount; ++i) {
        SCOPED_TRACE(i);
        const voice::TagVariant& v = variants_[i];
        const int hop = voice::kVariantHops[i];
        ASSERT_EQ(v.part_count, 3);
        for (int part = 0; part < 3; ++part) {
            int inside = 0;
            for (int k = 0; k < v.frame_count; ++k) {
                if (k * hop < syllables[part].begin || k * hop + 512 > syllables[part].end)
                    continue;
                ++inside;
                EXPECT_GE(k, v.part_start[part]) << "part " << part << " frame " << k;
                EXPECT_LT(k, v.part_end[part]) << "part " << part << " frame " << k;
                const voice::FeatureFrame& f = v.raw[k];
                if (part == 0) {
                    EXPECT_GT(f[0], 10 * std::max({f[1], f[2], f[3]})) << "frame " << k;
                } else if (part == 2) {
                    EXPECT_GT(std::min(f[1], f[3]), 10 * std::max(f[0], f[2])) << "frame " << k;
                }
            }
            EXPECT_GE(inside, 6) << "part " << part;
        }
    }
}

TEST_F(VoiceGolden, TrainedTagFileIsPinned) {
    voice_test::MemoryResource out;
    ASSERT_TRUE(tag_.save(out));
    EXPECT_EQ(out.bytes().size(), 4u + 3 * 32 + 24 * (71 + 67 + 75));
    EXPECT_EQ(fnv1a(out.bytes()), 16816581191548242673ull);
    // A few features as the FFT computed them.
    EXPECT_EQ(variants_[0].raw[10], (voice::FeatureFrame{2431, 5679, 6471, 25188}));
    EXPECT_EQ(variants_[0].norm[10], (voice::NormFrame{0, 0, 0, 0}));
}

TEST_F(VoiceGolden, UtteranceScoresAgainstTheTemplate) {
    const std::vector<uint8_t> same = command_recording().bytes();
    const std::vector<uint8_t> other = other_recording().bytes();
    const voice::TagVariant same_utterance =
        voice::utterance_features(same.data(), static_cast<int>(same.size()));
    const voice::TagVariant other_utterance =
        voice::utterance_features(other.data(), static_cast<int>(other.size()));
    EXPECT_EQ(same_utterance.frame_count, 71);
    EXPECT_EQ(other_utterance.frame_count, 71);

    voice::FeatureHistory scratch;
    const int64_t same_costs[] = {1645, 7238, 14131};
    const int64_t other_costs[] = {1116679, 1084462, 1054541};
    for (int i = 0; i < voice::kVariantCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(in_units(voice::score_utterance(scratch, variants_[i], same_utterance)),
                  same_costs[i]);
        EXPECT_EQ(in_units(voice::score_utterance(scratch, variants_[i], other_utterance)),
                  other_costs[i]);
    }
}

// Streaming the recording in 200 ms buffers, as continuous listening does.
TEST_F(VoiceGolden, StreamedRecordingMatchesItsTagAndNotAnother) {
    auto best_score = [this](const std::vector<uint8_t>& audio) {
        voice::FeatureHistory history;
        double best = 1.0;
        for (size_t offset = 0; offset < audio.size(); offset += 8820) {
            const int n = static_cast<int>(std::min<size_t>(8820, audio.size() - offset));
            history.push_samples(audio.data() + offset, n);
            best = std::min(best, voice::tag_score(tag_, history, n));
        }
        return best;
    };
    // The best alignment costs 4135 / 2^20 against the value 0.2.
    const double best_cost = static_cast<double>(4135.0f / 1048576.0f);
    EXPECT_EQ(best_score(command_recording().bytes()), best_cost / static_cast<double>(0.2f));
    EXPECT_EQ(best_score(other_recording().bytes()), 1.0);
}

// The listening engine over a stream in which the gate opens and closes: a full second of
// pre-roll ahead of the command, part of a second ahead of another word (the gate is reset by
// the result taken) and ahead of a click, and a full second ahead of the command said more
// quietly. Everything the engine holds after each buffer (every feature frame, the pending
// samples, every variant's cost on the buffer, the scores and counters) goes into one checksum,
// so a change anywhere in the features, the pre-roll's way into them or the scoring shows.
TEST_F(VoiceGolden, ListeningEngineOverAStreamIsPinned) {
    auto word = [](SyntheticAudio& a, int amplitude) -> SyntheticAudio& {
        return a.tone(4000, 12, amplitude)
            .silence(1500)
            .noise(3500, amplitude * 7 / 9)
            .silence(1200)
            .chord(4500, {25, 60}, amplitude * 6 / 9);
    };
    SyntheticAudio stream(21);
    stream.silence(55125);
    word(stream, 9000).silence(33075);
    stream.chord(4500, {25, 60}, 6000).silence(1500).tone(4000, 12, 9000).silence(1200);
    stream.noise(3500, 7000).silence(66150);
    word(stream, 6000).silence(28665).noise(300, 20000).silence(44100);
    const std::vector<uint8_t> audio = stream.bytes();

    struct Detection {
        int64_t position;
        int32_t index;
        bool operator==(const Detection&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<int> sizes; // byte lengths of the buffers, repeated to the end
        std::vector<Detection> detections;
        int gated;
        int buffers;
        uint64_t checksum;
    };
    const Case cases[] = {
        {"200 ms buffers",
         {8820},
         {{92610, 0}, {136710, 1}, {220500, 0}},
         33,
         62,
         8842564292160112237ull},
        {"mixed sizes, one longer than the pre-roll",
         {8820, 2000, 13230, 50002, 882},
         {{111960, 0}},
         20,
         38,
         14223541049939776536ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<voice::VoiceTag> tags = {
            tag_, voice_test::train_tag(other_recording().bytes())};
        voice::AirEngine engine;
        engine.set_tags(tags);
        std::vector<Detection> detections;
        int gated = 0;
        int buffers = 0;
        uint64_t sum = 0xcbf29ce484222325ull;
        int64_t position = 0;
        for (size_t at = 0, k = 0; at < audio.size(); ++k) {
            const int n =
                static_cast<int>(std::min<size_t>(c.sizes[k % c.sizes.size()], audio.size() - at));
            engine.on_data(voice_test::pcm(audio.data() + at, n));
            at += n;
            position += n / 2;
            ++buffers;
            const voice::AirEngine::State s = engine.state();
            gated += s.pre_roll_fill > 0;
            {
                os::ScopeLock guard(&engine.lock());
                const voice::FeatureHistory& h = engine.history();
                sum = fnv1a(h.frames().data(), sizeof(h.frames()), sum);
                const int pending = h.pending_count();
                sum = fnv1a(&pending, sizeof pending, sum);
                sum = fnv1a(h.pending(), sizeof(int16_t) * pending, sum);
                // Each variant's cost on this buffer, also where no score beat the best so far.
                if (s.pre_roll_fill == 0)
                    for (const voice::VoiceTag& tag : tags)
                        for (int i = 0; i < voice::kVariantCount; ++i) {
                            const float cost = voice::match_variant(h, tag.variant(i), n & ~1);
                            sum = fnv1a(&cost, sizeof cost, sum);
                        }
            }
            const int32_t counts[] = {s.best_index, s.samples_since_best, s.level_threshold,
                                      s.quiet_samples, s.pre_roll_fill};
            sum = fnv1a(counts, sizeof counts, sum);
            sum = fnv1a(&s.best, sizeof s.best, sum);
            if (engine.is_recognized())
                detections.push_back({position, engine.take_result()});
        }
        EXPECT_EQ(detections, c.detections);
        EXPECT_EQ(gated, c.gated);
        EXPECT_EQ(buffers, c.buffers);
        EXPECT_EQ(sum, c.checksum);
    }
}

} // namespace
