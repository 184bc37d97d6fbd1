// Frames with the fixed test font (8 pixels a character, blocks 7 x 12 at the top of a 16-pixel
// line): wrapping, the AutoSize extent and measuring, alignment with borders, the ellipsis on
// one line and on the last line that fits, clipping of over-tall blocks, and the disabled colour.
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/control_frame.h"

namespace {

using namespace controls_test;
using paint_test::BackBuffer;
using ui::ControlFrame;

// Stands both in the fixture's font list and as the Normal font of each frame node, so a new
// string here changes the two together. The widths, extents and ink positions expected below are
// worked out from its 8-pixel cells and 16-pixel lines.
const char16_t kFont[] = u"12 0 0 0 TalkmeshTestFixed";
constexpr ui::Colour kRedText{255, 0, 0, 255};
constexpr ui::Colour kGreenText{0, 255, 0, 255};

// Each test adds its nodes first, then calls build_form(), then makes its controls, because
// make_frame() hands the built form to the control as its parent.
class FrameTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        source.fonts = {kFont};
    }

    // A frame node drawing red text with the test font.
    skin_tools::Element&
    frame_node(const std::u16string& name, Point size,
               std::vector<std::pair<std::u16string, std::int32_t>> flags,
               std::vector<std::pair<std::u16string, std::u16string>> texts = {}) {
        skin_tools::Element& e = add(placed(name, {0, 0}, size));
        e.fonts = {{u"Normal", kFont}};
        e.colors = {{u"Normal", kRedText}, {u"Disabled", kGreenText}};
        // These assignments replace the whole lists. The points are left alone because placed()
        // already put the position and size there; callers use the returned reference to add
        // borders, alignments or pictures.
        e.integers = std::move(flags);
        e.strings = std::move(texts);
        return e;
    }

    std::unique_ptr<ControlFrame> make_frame(const std::u16string& name) {
        return std::make_unique<ControlFrame>(form.get(), name, 0);
    }

    std::vector<std::string> painted(ControlFrame& frame) {
        // The buffer is exactly as large as the frame, and frame_node() places frames at 0,0, so a
        // row and column of the picture is also a position inside the frame. The black fill gives
        // pixels the frame leaves alone a known colour.
        BackBuffer buffer(frame.size().x, frame.size().y);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, frame.size());
        frame.paint(canvas, {0, 0}, frame.size());
        return buffer.picture();
    }
};

// Each band of rows holding red as "top:blocks", the blocks counted on its first row.
std::string ink_lines(const std::vector<std::string>& rows) {
    // Two lines of "ab" at the top ink rows 0 to 11 and 16 to 27, which gives "0:2 16:2". A
    // picture without red gives an empty string.
    std::string out;
    bool in_band = false;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        bool inked = rows[y].find('R') != std::string::npos;
        if (inked && !in_band) {
            int blocks = 0;
            // A block starts at a red pixel whose left neighbour is not red. This works because a
            // 7-pixel block leaves one blank column in its 8-pixel cell; the test for column 0
            // keeps the look to the left inside the row.
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                blocks += rows[y][x] == 'R' && (x == 0 || rows[y][x - 1] != 'R');
            // The entry is written when a band starts, so a band that runs into the bottom edge is
            // still reported.
            out += (out.empty() ? "" : " ") + std::to_string(y) + ":" + std::to_string(blocks);
        }
        in_band = inked;
    }
    return out;
}

struct WrapCase {
    const char* what;
    const char16_t* text;
    int width;
    std::vector<std::u16string> lines;
};

TEST_F(FrameTest, WrapBreaksAfterSpacesOrBeforeTheCharacterThatOverflows) {
    // At 24 pixels three characters fit, so "ab cd" breaks as "ab " and "cd", the space staying on
    // the line it ends. Empty text still gives one empty line, and so does a closing line feed. At
    // 4 pixels no character fits: the first line stays empty, then each character gets a line of
    // its own although it is too wide.
    const WrapCase cases[] = {
        {"empty", u"", 40, {u""}},
        {"fits", u"ab cd", 40, {u"ab cd"}},
        {"space ends the first line", u"ab cd", 24, {u"ab ", u"cd"}},
        {"long word", u"abcdefg", 24, {u"abc", u"def", u"g"}},
        {"spaces after a break are dropped", u"a   b", 16, {u"a ", u"b"}},
        {"line feeds", u"ab\ncd\n", 40, {u"ab", u"cd", u""}},
        {"leading spaces dropped", u"  ab", 40, {u"ab"}},
        {"zero-width space breaks", u"abc\u200Bde", 32, {u"abc\u200B", u"de"}},
        {"narrower than a character", u"ab", 4, {u"", u"a", u"b"}},
        {"surrogate pair moves whole", u"ab\U0001F600", 16, {u"ab", u"\U0001F600"}},
    };
    frame_node(u"f", {40, 20}, {{u"Wrap", 1}});
    frame_node(u"plain", {16, 20}, {});
    build_form();
    auto f = make_frame(u"f");
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One frame serves all the cases, so width and text are both set before the lines are
        // read. The height of 20 holds a single 16-pixel line, yet "abcdefg" must report three:
        // lines() is not limited by the height.
        f->set_rect({0, 0}, {c.width, 20});
        f->set_text(c.text);
        EXPECT_EQ(f->lines(), c.lines);
    }
    auto plain = make_frame(u"plain");
    // Without Wrap neither the 16-pixel width nor the line feed splits the text; it comes back
    // whole, line feed included.
    plain->set_text(u"ab cd\nef");
    EXPECT_EQ(plain->lines(), (std::vector<std::u16string>{u"ab cd\nef"}));
}

TEST_F(FrameTest, ExtentAndMeasureCountLinesAsTheyAreDrawn) {
    // Borders: 2 + 3 across, 1 + 4 down.
    for (auto [name, wrap, auto_size] :
         {std::tuple{u"wrapped", 1, 1}, std::tuple{u"single", 0, 1}, std::tuple{u"fixed", 1, 0}}) {
        skin_tools::Element& e =
            frame_node(name, {45, 20}, {{u"Wrap", wrap}, {u"AutoSize", auto_size}});
        // Added to the list rather than assigned, so that the position and size from placed()
        // survive.
        e.points.push_back({u"BorderMin", {2, 1}});
        e.points.push_back({u"BorderMax", {3, 4}});
    }
    build_form();
    auto wrapped = make_frame(u"wrapped");
    auto single = make_frame(u"single");
    auto fixed = make_frame(u"fixed");
    struct Case {
        ControlFrame* frame;
        const char16_t* text;
        // The extent depends on AutoSize and on wrapping at the current width, while the measure
        // depends on neither. The sums below keep the text and the 5 pixels of border apart:
        // "abcdefghij" is 80 wide in one piece but 40 by 32 once wrapped five to a line.
        Point extent;
        Point measured;
    } cases[] = {
        {wrapped.get(), u"abc\nde", {24 + 5, 32 + 5}, {24 + 5, 32 + 5}},
        // Wrapped at the inner width of 40; measuring ignores the width.
        {wrapped.get(), u"abcdefghij", {40 + 5, 32 + 5}, {80 + 5, 16 + 5}},
        // A closing line feed ends a line without starting one when measured.
        {wrapped.get(), u"ab\n", {16 + 5, 32 + 5}, {16 + 5, 16 + 5}},
        {wrapped.get(), u"", {0 + 5, 16 + 5}, {0 + 5, 0 + 5}},
        // Without Wrap, a line feed starts no line: not drawn, not measured.
        {single.get(), u"ab\ncd", {32 + 5, 16 + 5}, {32 + 5, 16 + 5}},
        {fixed.get(), u"abc\nde", {5, 5}, {24 + 5, 32 + 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.frame->name()) + " " + narrow(c.text));
        c.frame->set_text(c.text);
        EXPECT_EQ(c.frame->extent(), c.extent);
        EXPECT_EQ(c.frame->measure(), c.measured);
        // Each axis takes the larger of the node's size and the extent. For "ab\ncd" without Wrap
        // the extent is 37 x 21, so the layout size is 45 x 21; without AutoSize it stays at 45 x
        // 20.
        EXPECT_EQ(c.frame->layout_size(),
                  (Point{std::max(45, c.extent.x), std::max(20, c.extent.y)}));
    }
}

TEST_F(FrameTest, OneLineFollowsTheAlignmentsInsideTheBorders) {
    struct Case {
        const char16_t* h;
        const char16_t* v;
        Point border_min, border_max;
        Point size;
        // Left, top, right and bottom, the last two exclusive. Two characters end at 8 + 7 = 15,
        // not 16. Centred in 40 x 20 the cell starts at 12,2, so the ink is 12,2 to 27,14. In the
        // last case the inner rows 6 to 14 grow by 2 to 4 to 16; the line centred there starts at
        // 2 and loses its first two rows.
        Ink ink; // of "ab": 16 x 16 cell, the block 12 high
    } cases[] = {
        {u"LEFT", u"TOP", {0, 0}, {0, 0}, {40, 20}, {0, 0, 15, 12}},
        {u"CENTER", u"VCENTER", {0, 0}, {0, 0}, {40, 20}, {12, 2, 27, 14}},
        {u"RIGHT", u"BOTTOM", {0, 0}, {0, 0}, {40, 20}, {24, 4, 39, 16}},
        {u"", u"", {0, 0}, {0, 0}, {40, 20}, {12, 2, 27, 14}},        // centred by default
        {u"left", u"top", {0, 0}, {0, 0}, {40, 20}, {12, 2, 27, 14}}, // case matters
        {u"LEFT", u"TOP", {4, 3}, {2, 1}, {40, 20}, {4, 3, 19, 15}},
        {u"RIGHT", u"BOTTOM", {4, 3}, {2, 1}, {40, 20}, {22, 3, 37, 15}},
        // Equal borders centre the line on the whole height: nothing of it is cut.
        {u"LEFT", u"VCENTER", {0, 4}, {0, 4}, {40, 16}, {0, 0, 15, 12}},
        // Unequal ones grow the line's rectangle by the smaller, which clips.
        {u"LEFT", u"VCENTER", {0, 6}, {0, 2}, {40, 16}, {0, 4, 15, 14}},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The form is built once for all cases, so each needs a node of its own: "fa", "fb" and so
        // on. The second loop must count in the same order to find them again.
        skin_tools::Element& e = frame_node(u"f" + std::u16string(1, char16_t(u'a' + i++)), c.size,
                                            {}, {{u"Text", u"ab"}});
        // An empty entry leaves the property out altogether, so the default case tests an absent
        // alignment and not an empty one.
        if (*c.h)
            e.strings.push_back({u"HAlignment", c.h});
        if (*c.v)
            e.strings.push_back({u"VAlignment", c.v});
        // This replaces the list that placed() filled, which is why the position and size are
        // given again beside the borders.
        e.points = {{u"Position", {0, 0}},
                    {u"Size", {std::int16_t(c.size.x), std::int16_t(c.size.y)}},
                    {u"BorderMin", {std::int16_t(c.border_min.x), std::int16_t(c.border_min.y)}},
                    {u"BorderMax", {std::int16_t(c.border_max.x), std::int16_t(c.border_max.y)}}};
    }
    build_form();
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.h) + " " + narrow(c.v) + " " + std::to_string(i));
        auto f = make_frame(u"f" + std::u16string(1, char16_t(u'a' + i++)));
        EXPECT_EQ(ink_of(painted(*f), 'R'), c.ink);
    }
}

TEST_F(FrameTest, EllipsisCutsTheOneLineOrMarksTheLastLineThatFits) {
    struct Case {
        const char* what;
        const char16_t* text;
        const char16_t* v;
        bool ellipsis;
        // Two lines take 32 of 40 pixels and a third would end at 48, so the second is the last
        // that fits; at 64 all three do. The width of 40 holds five characters. Aligned to the
        // bottom, 48 pixels of text start at 40 - 48 = -8, so the first line shows only its last
        // four inked rows, from row 0.
        int height;
        const char* lines; // "top:blocks" of each line drawn
    } cases[] = {
        {"one line clipped", u"abcdefgh", u"TOP", false, 16, "0:5"},
        {"one line cut", u"abcdefgh", u"TOP", true, 16, "0:4"},
        {"one line fits", u"abcde", u"TOP", true, 16, "0:5"},
        {"second line is the last", u"ab\ncd\nef", u"TOP", false, 40, "0:2 16:2"},
        {"second line marked", u"ab\ncd\nef", u"TOP", true, 40, "0:2 16:3"},
        {"all fit", u"ab\ncd\nef", u"TOP", true, 64, "0:2 16:2 32:2"},
        {"centred pair", u"ab\ncd", u"VCENTER", true, 40, "4:2 20:2"},
        {"over-tall centred starts at the top", u"ab\ncd\nef", u"VCENTER", true, 40, "0:2 16:3"},
        // From above the inner area, clipped; the text's last line gets no mark.
        {"over-tall bottom", u"ab\ncd\nef", u"BOTTOM", true, 40, "0:2 8:2 24:2"},
        {"empty", u"", u"TOP", true, 40, ""},
    };
    int i = 0;
    for (const Case& c : cases)
        frame_node(u"f" + std::u16string(1, char16_t(u'a' + i++)), {40, c.height},
                   {{u"Wrap", 1}, {u"Ellipsis", c.ellipsis}},
                   {{u"Text", c.text}, {u"VAlignment", c.v}, {u"HAlignment", u"LEFT"}});
    build_form();
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = make_frame(u"f" + std::u16string(1, char16_t(u'a' + i++)));
        EXPECT_EQ(ink_lines(painted(*f)), c.lines);
    }
}

TEST_F(FrameTest, BackgroundTextColourByEnabledStateAndThePenPassingThrough) {
    source.pictures = {u"blue"};
    root.write_picture("\\skins\\default\\blue.bmp", {"B"});
    // The single character is centred in 24 pixels: its cell starts at 8, giving 8 blue, 7 red and
    // 9 blue pixels. The line is as high as the frame, so row 0 already cuts through the block.
    frame_node(u"f", {24, 16}, {}, {{u"Text", u"a"}}).pictures = {stretched(u"Normal", u"blue")};
    add(placed(u"under", {0, 0}, {24, 16})).integers = {{u"ZOrder", -1}};
    build_form();
    auto under = probe(u"under");
    auto f = make_frame(u"f");
    EXPECT_EQ(painted(*f)[0], "BBBBBBBBRRRRRRRBBBBBBBBB");
    // Only the form is disabled here; the frame takes the disabled colour through its parent.
    form->set_enabled(false);
    EXPECT_EQ(painted(*f)[0], "BBBBBBBBGGGGGGGBBBBBBBBB");
    form->set_enabled(true);
    // The form is enabled again first, so that green can now come only from this call and not from
    // the disabled colour.
    f->set_text_color(kGreenText);
    EXPECT_EQ(painted(*f)[0], "BBBBBBBBGGGGGGGBBBBBBBBB");

    // Emptied so that the check below sees only what the next set_text() invalidates.
    form->invalid.clear();
    f->set_text(u"a");
    EXPECT_TRUE(form->invalid.empty()) << "the same text repaints nothing";
    f->set_text(u"b");
    EXPECT_EQ(form->invalid.size(), 1u);

    EXPECT_FALSE(f->wants_focus());
    EXPECT_FALSE(f->hit_test({5, 5}));
    journal.clear();
    // The point lies in both controls. The frame is above, since the probe has ZOrder -1, but its
    // failed hit test lets the probe receive the pen.
    form->on_pen_down({5, 5}, false);
    EXPECT_EQ(journal.take(), "under.enter | under.down0 5,5");
}

} // namespace
