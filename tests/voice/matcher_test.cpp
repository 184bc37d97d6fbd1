#include "voice/matcher.h"

#include "voice/finish_variant.h"
#include "voice/tag_builder.h"

#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using voice::FeatureFrame;
using voice::FeatureHistory;
using voice::TagVariant;

constexpr float kUnit = 1.0f / 1048576.0f; // results are costs in units of 2^-20

// Speech-like audio: tones and noise in syllable-sized pieces.
voice_test::SyntheticAudio babble(int seconds_tenths, uint32_t seed) {
    voice_test::SyntheticAudio audio(seed);
    for (int i = 0; i < seconds_tenths; ++i)
        audio.tone(1200, 5 + (i * 13 + static_cast<int>(seed)) % 110, 6000)
            .noise(500, 1000 + 300 * (i % 7))
            .silence(505);
    return audio;
}

// A history fed with `audio` in 200 ms buffers.
void feed(FeatureHistory& history, const voice_test::SyntheticAudio& audio) {
    const std::vector<uint8_t> bytes = audio.bytes();
    for (int offset = 0; offset < audio.byte_length(); offset += 8820)
        history.push_samples(bytes.data() + offset, std::min(8820, audio.byte_length() - offset));
}

// A template made from `count` history frames ending `age` frames before the newest.
TagVariant template_from_history(const FeatureHistory& history, int count, int age) {
    TagVariant t;
    const int end = FeatureHistory::kFrameCount - age;
    t.raw.assign(history.frames().begin() + (end - count), history.frames().begin() + end);
    t.frame_count = count;
    voice::finish_variant(t);
    return t;
}

// A four-frame single-part template: zeros but band 3 of frame 1.
TagVariant small_template(int16_t band3_of_frame1) {
    TagVariant t;
    t.frame_count = 4;
    t.part_count = 1;
    t.part_end = {4, 0, 0};
    t.norm.assign(4, voice::NormFrame{});
    t.norm[1][3] = band3_of_frame1;
    return t;
}

TEST(MatchVariant, NothingToCompare) {
    FeatureHistory history;
    const TagVariant good = small_template(0);
    struct Case {
        const char* name;
        TagVariant templ;
        int new_bytes;
    };
    TagVariant no_norm = good;
    no_norm.norm.clear();
    TagVariant no_parts = good;
    no_parts.part_count = 0;
    TagVariant no_frames = good;
    no_frames.frame_count = 0;
    TagVariant broken_parts = good;
    broken_parts.part_count = 4;
    const Case cases[] = {
        {"empty_variant", TagVariant(), 768},
        {"no_norm_array", no_norm, 768},
        {"no_parts", no_parts, 768},
        {"no_frames", no_frames, 768},
        {"parts_beyond_the_part_slots", broken_parts, 768},
        {"no_new_frame", good, 766},
        {"no_new_bytes", good, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voice::match_variant(history, c.templ, c.new_bytes), 3.0f) << c.name;
}

TEST(MatchVariant, PendingSamplesCountTowardsNewFrames) {
    FeatureHistory history;
    const std::vector<uint8_t> bytes(2 * 383, 0);
    history.push_samples(bytes.data(), 2 * 383);
    ASSERT_EQ(history.pending_count(), 383);
    EXPECT_EQ(voice::match_variant(history, small_template(0), 0), 3.0f);
    EXPECT_NE(voice::match_variant(history, small_template(0), 2), 3.0f);
}

TEST(MatchVariant, TemplateLongerThanTheHistoryNeverAligns) {
    FeatureHistory history;
    TagVariant t;
    t.frame_count = 513;
    t.norm.assign(513, voice::NormFrame{});
    t.part_count = 1;
    t.part_end = {513, 0, 0};
    EXPECT_EQ(voice::match_variant(history, t, 768), 2.0f);
    EXPECT_EQ(voice::match_variant(history, t, 400000), 2.0f);
}

// The template made from the history's own frames costs exactly 0 once the window that holds them
// is among the windows tried: the template's last frame visits the newest n + 1 frames, n being
// the new frames (pending samples included).
TEST(MatchVariant, FindsTheTemplateAmongTheNewestFrames) {
    FeatureHistory history;
    feed(history, babble(25, 1));
    const int pending = history.pending_count();
    for (int age : {2, 5, 20, 100}) {
        SCOPED_TRACE(age);
        const TagVariant t = template_from_history(history, 40, age);
        ASSERT_GE(t.part_count, 1);
        const int reaching = 2 * (age * 384 - pending); // exactly `age` new frames
        EXPECT_EQ(voice::match_variant(history, t, reaching), 0.0f);
        EXPECT_GT(voice::match_variant(history, t, reaching - 2), 0.0f);
    }
    const TagVariant newest = template_from_history(history, 40, 0);
    EXPECT_EQ(voice::match_variant(history, newest, 8820), 0.0f);
}

// Frame 509 of a silent history holds one loud frame; the template expects band 3 there and
// nothing else. Bands 0 and 2 are compared first: once their distance reaches 524,288 the window
// is dropped whatever the other bands say.
TEST(MatchVariant, RejectsWindowsFarApartOnBandsZeroAndTwo) {
    struct Case {
        const char* name;
        FeatureFrame loud;
        int16_t band3;
        float result;
    };
    const Case cases[] = {
        // norm 1000: W = {614, 0, 0, 819}; band 0 alone costs 614^2.
        {"band_0_below_the_limit", {600, 0, 0, 800}, 819, 376996 * kUnit},
        // norm 1004: W = {1019, 0, 0, 101}; 1019^2 is past the limit.
        {"band_0_past_the_limit", {1000, 0, 0, 100}, 101, 2.0f},
        // norm 848: W = {724, 0, 724, 0}; 724^2 is short of it, twice that is past it.
        {"bands_0_and_2_together_past_the_limit", {600, 0, 600, 0}, 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureHistory history;
        history.frames()[509] = c.loud;
        EXPECT_EQ(voice::match_variant(history, small_template(c.band3), 768), c.result);
    }
}

// A two-part template of 24 frames: parts 0-11 and 12-23, each silent but for a burst of two
// frames in its middle (at 5 and 17). The history holds the first burst where the template has
// it and the second `early` frames earlier than the template has it. A template frame may meet
// its own window frame or one of the next two, and each part may take a window up to two frames
// on either side of the alignment's, independently of the other part. So the second burst may
// come up to six frames early (its part two windows before the alignment, the first part two
// windows after it, meeting its burst two frames late); seven is too many. The bursts lie in
// bands 1 and 3, so the quick rejection on bands 0 and 2 never drops a window here.
TEST(MatchVariant, EachPartShiftsByUpToTwoFramesOnItsOwn) {
    constexpr int kFrames = 24;
    constexpr int kWhere = 200; // the history frame where the template's first frame sits
    std::vector<FeatureFrame> frames(kFrames, FeatureFrame{});
    frames[5] = {0, 300, 0, 500};
    frames[6] = {0, 400, 0, 400};
    frames[17] = {0, 700, 0, 200};
    frames[18] = {0, 550, 0, 450};
    TagVariant templ;
    templ.frame_count = kFrames;
    templ.part_count = 2;
    templ.part_start = {0, 12, 0};
    templ.part_end = {12, kFrames, 0};
    // Normalised as a window is: every band's minimum is 0, and the parts span all frames.
    int64_t squares = 0;
    for (const FeatureFrame& f : frames)
        for (int32_t v : f)
            squares += int64_t{v} * v;
    const auto norm = static_cast<int64_t>(std::sqrt(static_cast<double>(squares)));
    for (const FeatureFrame& f : frames) {
        voice::NormFrame n;
        for (int b = 0; b < voice::kBandCount; ++b)
            n[b] = static_cast<int16_t>(std::min<int64_t>(1024, int64_t{f[b]} * 1024 / norm));
        templ.norm.push_back(n);
    }
    for (int early : {0, 3, 6, 7}) {
        SCOPED_TRACE(early);
        FeatureHistory history;
        for (int j : {5, 6})
            history.frames()[kWhere + j] = frames[j];
        for (int j : {17, 18})
            history.frames()[kWhere + j - early] = frames[j];
        const float cost = voice::match_variant(history, templ, 512 * 768);
        if (early <= 6)
            EXPECT_EQ(cost, 0.0f);
        else
            EXPECT_GT(cost, 0.0f);
    }
}

TEST(TagScore, IsTheBestVariantCostRelativeToTheValue) {
    FeatureHistory history;
    history.frames()[509] = {600, 0, 0, 800}; // costs 376996 / 2^20 = 0.3595 against the template
    const float cost = 376996 * kUnit;
    auto tag = [](float value) {
        return voice::VoiceTag({TagVariant(), TagVariant(), small_template(819)}, value);
    };
    EXPECT_EQ(voice::tag_score(voice::VoiceTag(), history, 768), 1.0);
    EXPECT_DOUBLE_EQ(voice::tag_score(tag(0.5f), history, 768), cost / static_cast<double>(0.5f));
    EXPECT_EQ(voice::tag_score(tag(0.3f), history, 768), 1.0);
    EXPECT_EQ(voice::tag_score(tag(cost), history, 768), 1.0); // not strictly below the value
    EXPECT_EQ(voice::tag_score(tag(0.0f), history, 768), 1.0);
}

TEST(TagScore, ExactMatchScoresZero) {
    FeatureHistory history;
    feed(history, babble(20, 2));
    const TagVariant t = template_from_history(history, 50, 0);
    for (float value : {0.2f, 1.5f}) {
        const voice::VoiceTag tag({t, TagVariant(), TagVariant()}, value);
        EXPECT_EQ(voice::tag_score(tag, history, 8820), 0.0) << value;
    }
}

// The utterance is padded at both ends and the template slid over all of it; the result is what
// the matcher gives for that history.
TEST(ScoreUtterance, PadsTheUtteranceAndSlidesTheTemplateOverIt) {
    struct Case {
        int template_frames;
        int utterance_frames;
        int pad;
    };
    FeatureHistory source;
    feed(source, babble(25, 3));
    for (Case c : {Case{40, 30, 19}, Case{40, 31, 18}, Case{40, 40, 14}, Case{40, 50, 14},
                   Case{10, 484, 14}, Case{485, 10, 251}}) {
        SCOPED_TRACE(testing::Message() << c.template_frames << " " << c.utterance_frames);
        TagVariant templ;
        if (c.template_frames <= 400) {
            templ = template_from_history(source, c.template_frames, 100);
        } else {
            templ.frame_count = c.template_frames;
            templ.norm.assign(c.template_frames, voice::NormFrame{100, 200, 300, 400});
            templ.part_count = 1;
            templ.part_end = {c.template_frames, 0, 0};
        }
        TagVariant utterance;
        utterance.raw.assign(source.frames().end() - c.utterance_frames, source.frames().end());
        utterance.frame_count = c.utterance_frames;

        const int length = c.utterance_frames + 2 * c.pad;
        FeatureHistory expected;
        auto out = expected.frames().end() - length;
        out = std::fill_n(out, c.pad, utterance.raw.front());
        out = std::copy(utterance.raw.begin(), utterance.raw.end(), out);
        std::fill_n(out, c.pad, utterance.raw.back());
        const float want =
            voice::match_variant(expected, templ, (length - c.template_frames) * 768);

        FeatureHistory scratch;
        EXPECT_EQ(voice::score_utterance(scratch, templ, utterance), want);
        for (const FeatureFrame& f : scratch.frames())
            ASSERT_EQ(f, FeatureFrame{});
    }
}

// The utterance is padded with copies of its first and last frames so that the template meets it
// at every offset between "ends pad frames into the front copies" and "begins pad frames before
// the end": 29 windows for 30 frames against 40, 39 for 50 frames against 40. A template that
// holds exactly the first or the last window costs nothing; one that needs a copy more at either
// end lies beyond the windows.
TEST(ScoreUtterance, TemplateMeetsThePaddedUtteranceFromEndToEnd) {
    struct Case {
        int template_frames;
        int utterance_frames;
        int pad;
        int windows;
    };
    FeatureHistory source;
    feed(source, babble(25, 5));
    for (Case c : {Case{40, 30, 19, 29}, Case{40, 50, 14, 39}}) {
        SCOPED_TRACE(testing::Message() << c.template_frames << " " << c.utterance_frames);
        TagVariant utterance;
        utterance.raw.assign(source.frames().end() - c.utterance_frames, source.frames().end());
        utterance.frame_count = c.utterance_frames;

        auto padded = [&](int front, int back) {
            std::vector<FeatureFrame> frames(front, utterance.raw.front());
            frames.insert(frames.end(), utterance.raw.begin(), utterance.raw.end());
            frames.insert(frames.end(), back, utterance.raw.back());
            return frames;
        };
        auto templ_of = [&](std::vector<FeatureFrame>::const_iterator first) {
            TagVariant t;
            t.raw.assign(first, first + c.template_frames);
            t.frame_count = c.template_frames;
            voice::finish_variant(t);
            return t;
        };
        const std::vector<FeatureFrame> all = padded(c.pad, c.pad);
        ASSERT_EQ(static_cast<int>(all.size()), c.windows + c.template_frames - 1);
        const std::vector<FeatureFrame> wider = padded(c.pad + 1, c.pad + 1);
        FeatureHistory scratch;
        EXPECT_EQ(voice::score_utterance(scratch, templ_of(all.begin()), utterance), 0.0f);
        EXPECT_EQ(
            voice::score_utterance(scratch, templ_of(all.end() - c.template_frames), utterance),
            0.0f);
        EXPECT_GT(voice::score_utterance(scratch, templ_of(wider.begin()), utterance), 0.0f);
        EXPECT_GT(
            voice::score_utterance(scratch, templ_of(wider.end() - c.template_frames), utterance),
            0.0f);
    }
}

TEST(ScoreUtterance, UtteranceEqualToTheTemplateScoresZero) {
    FeatureHistory source;
    feed(source, babble(25, 4));
    const TagVariant templ = template_from_history(source, 60, 30);
    TagVariant utterance;
    utterance.raw = templ.raw;
    utterance.frame_count = templ.frame_count;
    FeatureHistory scratch;
    EXPECT_EQ(voice::score_utterance(scratch, templ, utterance), 0.0f);
}

TEST(ScoreUtterance, NothingToCompare) {
    FeatureHistory scratch;
    const TagVariant templ = small_template(0);
    TagVariant utterance;
    utterance.raw.assign(10, FeatureFrame{1, 2, 3, 4});
    utterance.frame_count = 10;
    TagVariant no_raw = utterance;
    no_raw.raw.clear();
    TagVariant no_frames = utterance;
    no_frames.frame_count = 0;
    TagVariant no_norm = templ;
    no_norm.norm.clear();

    EXPECT_EQ(voice::score_utterance(scratch, templ, TagVariant()), 3.0f);
    EXPECT_EQ(voice::score_utterance(scratch, templ, no_raw), 3.0f);
    EXPECT_EQ(voice::score_utterance(scratch, templ, no_frames), 3.0f);
    EXPECT_EQ(voice::score_utterance(scratch, TagVariant(), utterance), 3.0f);
    EXPECT_EQ(voice::score_utterance(scratch, no_norm, utterance), 3.0f);
    EXPECT_NE(voice::score_utterance(scratch, templ, utterance), 3.0f);
}

// Padded utterances longer than the history cannot be scored; the scratch history is not touched.
TEST(ScoreUtterance, TooLongToPadNeverAligns) {
    struct Case {
        int template_frames;
        int utterance_frames;
    };
    for (Case c : {Case{10, 485}, Case{10, 2000}, Case{486, 10}, Case{486, 11}}) {
        SCOPED_TRACE(testing::Message() << c.template_frames << " " << c.utterance_frames);
        TagVariant templ;
        templ.frame_count = c.template_frames;
        templ.norm.assign(c.template_frames, voice::NormFrame{});
        templ.part_count = 1;
        templ.part_end = {c.template_frames, 0, 0};
        TagVariant utterance;
        utterance.raw.assign(c.utterance_frames, FeatureFrame{5, 5, 5, 5});
        utterance.frame_count = c.utterance_frames;

        FeatureHistory scratch;
        scratch.frames()[0] = {9, 9, 9, 9};
        EXPECT_EQ(voice::score_utterance(scratch, templ, utterance), 2.0f);
        EXPECT_EQ(scratch.frames()[0], (FeatureFrame{9, 9, 9, 9}));
        EXPECT_EQ(scratch.frames()[511], FeatureFrame{});
    }
}

} // namespace
