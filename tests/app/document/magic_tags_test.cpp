// What the listening engine listens for: the magic word's template and the sensitivity chosen.
#include "tests/app/document/document_fixture.h"

#include <gtest/gtest.h>

namespace {

using MagicTags = app_test::DocumentTest;

// The tag is not null although its variants are empty, which is enough for tests that ask which
// tag is loaded and not what it matches.
Command magic_word(const std::u16string& voice) {
    Command c(TYPE_MAGIC, u"Magic", u"magic commands/word", 0);
    c.voice = voice;
    c.tag = voice::VoiceTag(std::array<voice::TagVariant, voice::kVariantCount>{}, 0.2f);
    return c;
}

TEST_F(MagicTags, TheLastMagicWordInTheListIsTheOneListenedFor) {
    Document& document = make_document();
    const Command first = magic_word(u"word");
    const Command later = magic_word(u"word 1");
    // Also TYPE_MAGIC, with a tag and last in the list; only its link differs, so choosing by type
    // or position alone would pick it wrongly.
    Command other(TYPE_MAGIC, u"Off", u"magic commands/off", 0);
    other.tag = voice::VoiceTag(std::array<voice::TagVariant, voice::kVariantCount>{}, 0.2f);
    // Planted as a damaged list might hold them; put_command would keep only one.
    document.commands = {first, later, other};
    document.load_magic_tags();
    const std::vector<voice::VoiceTag> tags = document.air_engine.tags();
    ASSERT_EQ(tags.size(), 1u);
    // All these variants have the same content, so addresses are compared. This works because
    // copies of a VoiceTag share their variants.
    EXPECT_EQ(&tags[0].variant(0), &later.tag.variant(0));
}

TEST_F(MagicTags, WithoutAMagicWordTheEngineHearsNothingAndListeningStaysOff) {
    Document& document = make_document();
    document.user_wants_magic = true;
    document.load_magic_tags();
    const std::vector<voice::VoiceTag> tags = document.air_engine.tags();
    // Without a magic word the engine is given one null tag, not an empty list.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_TRUE(tags[0].is_null());
    EXPECT_FALSE(document.magic_enable);
    EXPECT_FALSE(document.is_listening());
}

TEST_F(MagicTags, StrictSensitivityHalvesTheThresholdAtTheNextLoad) {
    Document& document = make_document();
    document.commands = {magic_word(u"word")};
    document.load_magic_tags();
    // 1.0 is the normal factor and 0.5 the strict one; the flag is read only in load_magic_tags(),
    // so each change needs another load.
    EXPECT_EQ(document.air_engine.state().sensitivity, 1.0);
    document.magic_sensitivity = true;
    EXPECT_EQ(document.air_engine.state().sensitivity, 1.0) << "not before the load";
    document.load_magic_tags();
    EXPECT_EQ(document.air_engine.state().sensitivity, 0.5);
    document.magic_sensitivity = false;
    document.load_magic_tags();
    EXPECT_EQ(document.air_engine.state().sensitivity, 1.0);
}

} // namespace
