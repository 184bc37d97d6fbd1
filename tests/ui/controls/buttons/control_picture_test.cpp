// The picture control: the picture shrunk to fit and placed by its alignments, the pen passing
// through to what lies below, no focus, a bound key still clicking, and pictures a skin adds.
#include "tests/ui/controls/buttons/button_fixture.h"
#include "ui/controls/buttons/control_picture.h"

namespace {

using namespace buttons_test;
using ui::ControlPicture;

// Checks how a picture control paints and how it stays out of the way of input. The placement test
// measures the rectangle that red ink covers, with one picture file for each case. The input test
// lays the picture over a probe and reads from the journal which of the two got the pen, the focus
// and the key. The last test lets the form create the control from the skin's list instead of in
// code.
class PictureTest : public ButtonFixture {};

// A picture of `size` in one letter.
std::vector<std::string> block(Point size, char letter) {
    return std::vector<std::string>(std::size_t(size.y), std::string(std::size_t(size.x), letter));
}

// Worked through: 200 x 100 in 100 x 100 is halved to 100 x 50, and the 50 left over puts it 25
// down, at 3 + 25 = 28. The 100 x 200 one becomes 50 x 100 and, on the right, starts at 2 + 50 =
// 52. Empty alignments centre: (100 - 40) / 2 + 2 = 32.
TEST_F(PictureTest, PictureIsShrunkToFitNeverEnlargedAndPlacedByItsAlignments) {
    struct Case {
        const char* what;
        Point picture, control;
        const char16_t *h, *v;
        Ink drawn; // with the control at (2, 3)
    } cases[] = {
        {"small, centred", {40, 40}, {100, 60}, u"", u"", {32, 13, 72, 53}},
        {"too wide, halved", {200, 100}, {100, 100}, u"CENTER", u"VCENTER", {2, 28, 102, 78}},
        {"too high, right and bottom",
         {100, 200},
         {100, 100},
         u"RIGHT",
         u"BOTTOM",
         {52, 3, 102, 103}},
        {"small, left and top", {40, 40}, {100, 60}, u"LEFT", u"TOP", {2, 3, 42, 43}},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The running digit ties the picture, its file and the control "picp0", "picp1" and so on
        // to their case; the second loop must count in the same order.
        const std::u16string picture = u"p" + std::u16string(1, char16_t(u'0' + i));
        source.pictures.push_back(picture);
        root.write_picture("\\skins\\default\\" + narrow(picture) + ".bmp", block(c.picture, 'R'));
        skin_tools::Element& e = add(placed(u"pic" + picture, {2, 3}, c.control));
        e.strings = {{u"PictureHAlignment", c.h}, {u"PictureVAlignment", c.v}};
        e.pictures = {stretched(u"Picture", picture, c.picture.x, c.picture.y),
                      stretched(u"Normal", u"green")};
        ++i;
    }
    build_form();
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // It goes at the end of each pass, so the overlapping pictures are never painted together.
        ControlPicture pic(form.get(), u"picp" + std::u16string(1, char16_t(u'0' + i++)), 0);
        const std::vector<std::string> rows = painted({110, 110});
        EXPECT_EQ(ink_of(rows, 'R'), c.drawn);
        EXPECT_EQ(ink_of(rows, 'G'), Ink{}) << "no state picture";
    }
}

TEST_F(PictureTest, PenPassesThroughToWhatLiesBelowAndOnlyABoundKeyClicks) {
    add(placed(u"below", {0, 0}, {20, 20}));
    skin_tools::Element& e = add(placed(u"pic", {0, 0}, {20, 20}));
    // Puts the picture above the probe, so the pen meets it first.
    e.integers = {{u"ZOrder", 1}};
    e.strings = {{u"Bind", u"A"}};
    e.pictures = {stretched(u"Picture", u"red"), stretched(u"Focus", u"blue")};
    add(placed(u"bare", {0, 0}, {20, 20})); // no picture at all
    build_form();
    form->set_active(true);
    auto below = probe(u"below");
    below->clicks = true;
    ControlPicture pic(form.get(), u"pic", 0);
    ControlPicture bare(form.get(), u"bare", 0);
    EXPECT_FALSE(pic.wants_focus());
    EXPECT_FALSE(bare.wants_focus());
    // Blue would be the Focus picture, which must not show.
    EXPECT_EQ(ink_of(painted({20, 20}), 'B'), Ink{});

    journal.clear();
    form->on_pen_down({5, 5}, false);
    form->on_pen_up({5, 5}, false);
    EXPECT_EQ(journal.take(),
              "below.enter | below.focus_gained | below.down0 5,5 | below.up0 5,5 | "
              "below.clicked below | form.clicked below | below.leave");

    EXPECT_TRUE(form->on_key_down(ui::KEY_A));
    form->on_key_up(ui::KEY_A);
    // The focused probe is offered the key first and declines it; then the bound picture takes it.
    EXPECT_EQ(journal.take(), "below.key_down 20 | form.state_changed pic | below.key_up 20 | "
                              "form.state_changed pic | form.clicked pic");
    form->move_focus(true);
    form->move_focus(true);
    // Two moves come back to the probe, the one child that takes the focus.
    EXPECT_EQ(form->focused(), below.get());
}

TEST_F(PictureTest, SkinListAddsPicturesThatNeverTakeTheFocus) {
    template_form(u"FormTest").autos = {{u"logo", u"Auto.Picture"}, {u"x", u"Auto.Unknown"}};
    add(placed(u"logo", {1, 1}, {2, 2})).pictures = {stretched(u"Picture", u"red")};
    add(placed(u"x", {0, 0}, {4, 4}));
    build_form();
    // The entry of an unknown kind creates no child and does not stop the form from loading.
    ASSERT_EQ(form->children().size(), 1u);
    auto* logo = dynamic_cast<ControlPicture*>(form->children()[0]);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->name(), u"logo");
    EXPECT_FALSE(logo->wants_focus());
    EXPECT_EQ(painted({4, 4}), (std::vector<std::string>{"....", ".R..", "....", "...."}))
        << "a 1 x 1 picture stays 1 x 1 in its 2 x 2 rectangle";
}

} // namespace
