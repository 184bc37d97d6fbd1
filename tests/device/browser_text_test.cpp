// The browser's reading of a web document into blocks of text, and their lines at a width.
#include "device/programs/browser/html_text.h"
#include "device/programs/browser/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace browser {
namespace {

// Widens byte by byte, which is right for ASCII only.
std::u16string u16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The level is the heading's number, the depth of a list item counted from 1, or 0 for a
// paragraph.
struct Expected {
    BlockKind kind;
    int level;
    std::u16string text;
};

// The ASSERT leaves only this function when the counts differ: it keeps the loop from reading past
// the blocks, but the calling test goes on.
void expect_blocks(const HtmlText& text, const std::vector<Expected>& expected) {
    ASSERT_EQ(text.blocks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text.blocks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(text.blocks[i].level, expected[i].level) << i;
        EXPECT_EQ(text.blocks[i].text, expected[i].text) << i;
    }
}

TEST(HtmlText, HeadingsParagraphsAndListsKeepTheirTextWithoutMarkup) {
    // Runs of blanks and line ends shrink to one space, while <br> gives a real line break. The
    // list items are left unclosed on purpose: a new <li> or an inner list ends the text before
    // it. The <p> tags inside the script and the comment must not make blocks.
    const HtmlText text = read_html(
        u"<!DOCTYPE html><html><head><title> Talkmesh\n Help </title>"
        u"<style>p { color: red }</style><script>if (a < b) alert('<p>no</p>')</script></head>"
        u"<body><h2>Talkmesh</h2><p>Say   the\n<b>magic</b> word.<br>Then a command.</p>"
        u"<!-- <p>hidden</p> --><ol><li>First<li>Second<ul><li>inner</li></ul></li></ol>"
        u"loose text<h3>Backup</h3></body></html>");
    EXPECT_EQ(text.title, u"Talkmesh Help");
    expect_blocks(text, {
                            {BlockKind::heading, 2, u"Talkmesh"},
                            {BlockKind::paragraph, 0, u"Say the magic word.\nThen a command."},
                            {BlockKind::item, 1, u"1. First"},
                            {BlockKind::item, 1, u"2. Second"},
                            {BlockKind::item, 2, u"\u2022 inner"},
                            {BlockKind::paragraph, 0, u"loose text"},
                            {BlockKind::heading, 3, u"Backup"},
                        });
}

TEST(HtmlText, EntitiesAndStrayMarkupReadAsText) {
    struct Case {
        std::u16string html;
        std::u16string text;
    };
    // Zero, a lone surrogate and a number above 0x10FFFF each read as U+FFFD. An unknown name, or
    // one without its semicolon, stays as written, and so does a "<" that no tag name follows. A
    // ">" within quotes does not end the tag.
    const Case cases[] = {
        {u"a &amp; b &lt;c&gt; &quot;d&quot;", u"a & b <c> \"d\""},
        {u"&#65;&#x42;&#X43; &#x1F600;", u"ABC \U0001F600"},
        {u"&#0; &#xD800; &#99999999;", u"\uFFFD \uFFFD \uFFFD"},
        {u"&bogus; & &amp a < b 3<4", u"&bogus; & &amp a < b 3<4"},
        {u"<a href=\"x>y\" title='p>q'>link</a> after", u"link after"},
        {u"unterminated <!-- comment <p>gone", u"unterminated"},
        {u"<scRIPT>never shown", u""},
    };
    for (const Case& c : cases) {
        const HtmlText text = read_html(c.html);
        // A document with no blocks counts as empty text, so the unclosed script can be compared
        // like the other cases.
        const std::u16string got = text.blocks.empty() ? u"" : text.blocks.front().text;
        EXPECT_EQ(got, c.text) << std::string(c.html.begin(), c.html.end());
    }
}

TEST(HtmlText, DocumentsAreDecodedFromUtf16Utf8AndOtherBytes) {
    // The length is given because the text holds zero bytes; without it the view would end after
    // the "h".
    EXPECT_EQ(decode_document(std::string_view("\xFF\xFEh\0i\0", 6)), u"hi");
    // The literal is split because "caf" consists of hex digits and would be read as part of the
    // \xBF escape.
    EXPECT_EQ(decode_document("\xEF\xBB\xBF"
                              "caf\xC3\xA9"),
              u"caf\u00E9");
    EXPECT_EQ(decode_document("\xF0\x9F\x98\x80"), u"\U0001F600");
    // Not UTF-8: each byte stands for itself.
    EXPECT_EQ(decode_document("caf\xE9!"), u"caf\u00E9!");
    // An overlong form and a sequence cut short: neither is valid UTF-8, so all four bytes are
    // read singly.
    EXPECT_EQ(decode_document("\xC0\xAF\xE0\x80"), u"\u00C0\u00AF\u00E0\u0080");
}

TEST(HtmlText, WhatIsBeyondTheLimitsIsLeftOut) {
    std::u16string many;
    for (std::size_t i = 0; i < kMaxBlocks + 10; ++i)
        many += u"<p>x</p>";
    EXPECT_EQ(read_html(many).blocks.size(), kMaxBlocks);
    const std::u16string long_block(kMaxBlockText * 2, u'y');
    // One run of text twice as long as the limit; its first block has to stay below it.
    EXPECT_LT(read_html(long_block).blocks.at(0).text.size(), kMaxBlockText);
    std::u16string deep;
    for (int i = 0; i < 100; ++i)
        deep += u"<ul><li>d";
    // A hundred nested lists must not raise the level past the limit. The cast makes a negative
    // level huge, so that would fail too.
    for (const Block& b : read_html(deep).blocks)
        EXPECT_LE(std::size_t(b.level), kMaxListDepth);
}

// Every character 5 pixels wide, a space too.
int five_each(LineStyle, std::u16string_view text) {
    // The style is ignored, so a heading is as wide as body text and the expected breaks can be
    // counted by hand.
    return int(text.size()) * 5;
}

std::vector<std::u16string> texts(const PageLayout& layout) {
    std::vector<std::u16string> out;
    for (const Line& line : layout.lines)
        out.push_back(line.text);
    return out;
}

TEST(TextLayout, WordsWrapAtTheWidthAndLongWordsBreakBetweenCharacters) {
    HtmlText text;
    text.blocks.push_back(Block{BlockKind::heading, 2, u"A heading"});
    text.blocks.push_back(
        Block{BlockKind::paragraph, 0, u"one two three four\nfive abcdefghijklmn"});
    // As the positions below show: 18 for a heading line, 14 for a body line, 6 between blocks and
    // 12 of indent for each deeper list level.
    const LayoutMetrics metrics{18, 14, 6, 12};
    // "three four" is ten characters and fills the 50 pixels exactly, so it stays whole. The
    // 14-letter word is wider than any line and splits into 10 and 4.
    const PageLayout layout = lay_out(text, 50, metrics, five_each); // ten characters a line
    EXPECT_EQ(texts(layout), (std::vector<std::u16string>{u"A heading", u"one two", u"three four",
                                                          u"five", u"abcdefghij", u"klmn"}));
    EXPECT_EQ(layout.lines[0].style, LineStyle::heading);
    EXPECT_EQ(layout.lines[1].style, LineStyle::body);
    EXPECT_EQ(layout.lines[1].y, 18 + 6);
    EXPECT_EQ(layout.lines[2].y, 18 + 6 + 14);
    // One heading, one gap and five body lines make 94; no gap is added after the last block.
    EXPECT_EQ(layout.height, 18 + 6 + 5 * 14);
    for (const Line& line : layout.lines)
        EXPECT_LE(line.x + five_each(line.style, line.text), 50)
            << std::string(line.text.begin(), line.text.end());
}

TEST(TextLayout, AListItemsLaterLinesStartUnderItsTextIndentedByItsDepth) {
    HtmlText text;
    text.blocks.push_back(Block{BlockKind::item, 1, u"1. alpha beta gamma"});
    text.blocks.push_back(Block{BlockKind::item, 2, u"\u2022 delta epsilon"});
    // Twelve characters fit. "1. alpha beta" would need 13, and "beta gamma" takes 50 pixels but
    // starts at 15, which makes 65, so each word gets its own line.
    const PageLayout layout = lay_out(text, 60, LayoutMetrics{18, 14, 6, 12}, five_each);
    ASSERT_EQ(texts(layout), (std::vector<std::u16string>{u"1. alpha", u"beta", u"gamma",
                                                          u"\u2022 delta", u"epsilon"}));
    EXPECT_EQ(layout.lines[0].x, 0);
    EXPECT_EQ(layout.lines[1].x, 15) << "under the text, after \"1. \"";
    EXPECT_EQ(layout.lines[2].x, 15);
    EXPECT_EQ(layout.lines[3].x, 12);
    // 12 for the second level, and 10 for the bullet and its space.
    EXPECT_EQ(layout.lines[4].x, 12 + 10);
}

TEST(TextLayout, TheHelpDocumentFitsANarrowScreen) {
    const std::u16string html =
        u16("<h2>Talkmesh</h2><p>Talkmesh starts programs, calls your contacts and plays back your "
            "macros when you say their names.</p><h3>Training a command</h3><p>Tap "
            "<b>Commands</b>.</p>");
    // At 5 pixels a character 164 holds 32, so the 98 characters of the first paragraph alone need
    // at least four lines.
    const PageLayout layout = lay_out(read_html(html), 164, LayoutMetrics{}, five_each);
    ASSERT_GE(layout.lines.size(), 5u);
    for (const Line& line : layout.lines) {
        EXPECT_LE(five_each(line.style, line.text), 164);
        EXPECT_FALSE(line.text.empty());
    }
}

} // namespace
} // namespace browser
