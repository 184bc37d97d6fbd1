// Choosing the trained command a recorded utterance matches best.
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"
#include "tests/app/document/word_tag.h"
#include "tests/voice/spoken_words.h"
#include "tests/voice/synthetic_audio.h"

#include "voice/tag_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using app_test::DocumentTest;

// 2.2 s at 22,050 samples a second: 2.2 × 22,050 = 48,510.
constexpr int kUtteranceSamples = 48510; // 2.2 s
// 0.2 s at the same rate. What remains is 48,510 - 4,410 = 44,100 samples, the window length
// word_tag() builds its templates from.
constexpr int kLeadInSamples = 4410;     // what the recording drops at its start

class Recognition : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        calendar_ = voice_test::speak(root_, "calendar", "-v en-us -s 150");
        telephone_ = voice_test::speak(root_, "telephone", "-v en-us -s 150");
        ASSERT_FALSE(calendar_.empty());
        ASSERT_FALSE(telephone_.empty());
    }
    // The link doubles as name and voice, so a test can tell the winner by its link alone. The tag
    // is set directly, without going through train().
    static Command trained(std::int32_t type, const char16_t* link, voice::VoiceTag tag) {
        Command c(type, link, link, 0);
        c.voice = link;
        c.tag = std::move(tag);
        return c;
    }
    // Puts the word 4,000 samples after the dropped lead-in, at sample 8,410. Once the lead-in is
    // gone the word sits 4,000 samples in, just where word_tag() places it, so recording and
    // template line up.
    void say(Document& d, const std::vector<std::uint8_t>& word) {
        record(d, voice_test::in_window(word, kLeadInSamples + 4000, kUtteranceSamples));
    }
    static void record(Document& d, const std::vector<std::uint8_t>& audio) {
        d.record_buffer.set_length(2.2);
        d.record_buffer.on_data(voice::PcmBuffer(liba::ByteBuffer(int(audio.size()), audio.data()),
                                                 voice::kVoiceFormat));
    }
    std::vector<std::uint8_t> calendar_, telephone_;
};

TEST_F(Recognition, TheClosestEligibleCommandWinsAndTheEarlierOneOnATie) {
    Document& d = make_document();
    // Five of the six tags come from the same audio, so they tie. The three magic words stand
    // first and would win if they were candidates; the macro stands last and shows that a later
    // equal score does not replace an earlier one.
    d.commands = {trained(TYPE_MAGIC, u"magic commands/word", word_tag(calendar_)),
                  trained(TYPE_MAGIC, u"magic commands/correct", word_tag(calendar_)),
                  trained(TYPE_MAGIC, u"magic commands/wrong", word_tag(calendar_)),
                  trained(TYPE_CONTACT, u"0161 496 0000", word_tag(telephone_)),
                  trained(TYPE_APPLICATION, u"\\a.lnk", word_tag(calendar_)),
                  trained(TYPE_MACROS, u"\\b.lnk", word_tag(calendar_))};
    Command best;
    say(d, calendar_);
    const float score = d.recognize(best);
    EXPECT_GT(score, 0.0f);
    EXPECT_EQ(best.link, u"\\a.lnk") << "the magic, correct and wrong words are never candidates";

    // Same tag, hence the same score as before, but now ahead of the application in the list, so
    // the tie goes to it.
    d.commands.insert(d.commands.begin(),
                      trained(TYPE_MAGIC, u"magic commands/off", word_tag(calendar_)));
    say(d, calendar_);
    EXPECT_EQ(d.recognize(best), score);
    EXPECT_EQ(best.link, u"magic commands/off") << "switching the magic word off can be said";

    // Only the contact was trained on this word, so here closeness decides and not the place in
    // the list.
    say(d, telephone_);
    d.recognize(best);
    EXPECT_EQ(best.link, u"0161 496 0000");
}

TEST_F(Recognition, NothingRecordedChoosesNothing) {
    Document& d = make_document();
    d.commands = {trained(TYPE_APPLICATION, u"\\a.lnk", word_tag(calendar_)),
                  trained(TYPE_APPLICATION, u"\\untrained.lnk", voice::VoiceTag())};
    // Filled in beforehand, so that any write to it by a recognition that chooses nothing would
    // show.
    Command best(TYPE_CONTACT, u"before", u"1", 0);
    EXPECT_EQ(d.recognize(best), 0.0f);
    EXPECT_EQ(best.name, u"before");
}

TEST_F(Recognition, SilentRecordingTrainsNothingAndChoosesNothing) {
    const std::pair<const char*, std::vector<std::uint8_t>> silences[] = {
        {"digital silence", voice_test::quiet(kUtteranceSamples)},
        {"faint noise", voice_test::SyntheticAudio().silence(kUtteranceSamples, 20).bytes()},
    };
    for (const auto& [what, silence] : silences) {
        SCOPED_TRACE(what);
        // Drops the previous round's document first, so each kind of silence starts with a fresh
        // one.
        document_.reset();
        Document& d = make_document();
        // Trained on silence before training refused it, as an older commands.xml may hold.
        d.commands = {trained(TYPE_APPLICATION, u"\\silence.lnk", word_tag(silence))};
        // Makes sure the template exists; otherwise the zero score below could come from a missing
        // tag instead of the silent recording.
        ASSERT_FALSE(d.commands[0].tag.is_null());
        record(d, silence);
        Command best(TYPE_CONTACT, u"before", u"1", 0);
        EXPECT_EQ(d.recognize(best), 0.0f);
        EXPECT_EQ(best.name, u"before");

        record(d, silence);
        Command fresh(TYPE_APPLICATION, u"fresh", u"\\fresh.lnk", 0);
        EXPECT_FALSE(d.train(fresh));
        EXPECT_TRUE(fresh.voice.empty());
        EXPECT_TRUE(fresh.tag.is_null());
        EXPECT_EQ(d.commands.size(), 1u);
        // A refused training must not even create the folder.
        EXPECT_FALSE(std::filesystem::exists(host_path(u"%app_path%/commands")));
    }
}

} // namespace
