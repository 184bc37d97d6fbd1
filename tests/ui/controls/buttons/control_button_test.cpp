// The skinned button: bound keys and Enter, the pen leaving and coming back, presses by key and
// pen together, the pen passing through transparent pixels, the state pictures and hidden
// behaviours.
#include "tests/ui/controls/buttons/button_fixture.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_button_impl.h"

namespace {

using namespace buttons_test;
using ui::ControlButton;

// Writes where each click lands.
class ClickSpot : public ControlButton {
public:
    // The name must be that of a node on the form, as the kind is fixed at 0. The journal is
    // borrowed and has to outlive the button.
    ClickSpot(ControlContainer* parent, const std::u16string& name, Journal* journal)
        : ControlButton(parent, name, 0), journal_(journal) {}
    // The spot is written before the base class handles the click, so "click" comes ahead of
    // "form.clicked" in the journal. Without the call to the base the form would not hear of the
    // click.
    void on_click(const PenClick& click) override {
        journal_->add("click " + std::to_string(click.position.x) + "," +
                      std::to_string(click.position.y));
        ControlButton::on_click(click);
    }

private:
    Journal* journal_;
};

class ButtonTest : public ButtonFixture {};

// Keys go in through the form, so this covers the way from the form to the button as well as the
// button's own answer.
TEST_F(ButtonTest, BoundKeyPressesWithoutTheFocusAndEnterOnlyWithIt) {
    struct Case {
        KeyCode key;
        bool focused; // b has the focus, else the other button
        bool presses;
        const char* expected;
    };
    // One state change for the press, one for the release, then the click. A key has no position,
    // so the click lands in the middle of the 4 x 2 button, at 2,1.
    const char* b_clicks = "form.state_changed b | form.state_changed b | click 2,1 | "
                           "form.clicked b";
    // The Enter row without focus shows the key going to the other button, which is no ClickSpot
    // and so writes no spot. The last row is a key that nothing is bound to: even the focused
    // button ignores it.
    const Case cases[] = {
        {ui::KEY_A, false, true, b_clicks},
        {ui::KEY_A, true, true, b_clicks},
        {ui::KEY_ENTER, true, true, b_clicks},
        {ui::KEY_ENTER, false, false,
         "form.state_changed other | form.state_changed other | form.clicked other"},
        {ui::KEY_A + 1, true, false, ""},
    };
    node(u"b", 0, {{u"Bind", u"A"}});
    node(u"other", 10);
    build_form();
    form->set_active(true);
    ClickSpot b(form.get(), u"b", &journal);
    ControlButton other(form.get(), u"other", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.focused ? " focused" : " unfocused"));
        (c.focused ? static_cast<Control&>(b) : other).take_focus();
        // Cleared after the focus has moved, so that entries from the move are not counted as the
        // key's.
        journal.clear();
        form->on_key_down(c.key);
        EXPECT_EQ(b.is_pressed(), c.presses);
        form->on_key_up(c.key);
        EXPECT_EQ(journal.take(), c.expected);
        EXPECT_FALSE(b.is_pressed());
    }
}

// Both rows press at 1,1 and leave the button, which is 4 wide, by going to 8; they differ in
// where the pen ends. The click carries the place of release, 3,1, not that of the press. Both
// rows log two state changes, so coming back over the edge adds none.
TEST_F(ButtonTest, PenClicksWhereItIsReleasedOnlyOverTheButton) {
    struct Case {
        Point up;
        const char* expected;
    };
    const Case cases[] = {
        {{3, 1}, "form.state_changed b | form.state_changed b | click 3,1 | form.clicked b"},
        {{8, 1}, "form.state_changed b | form.state_changed b"},
    };
    node(u"b", 0);
    build_form();
    ClickSpot b(form.get(), u"b", &journal);
    for (const Case& c : cases) {
        journal.clear();
        b.on_pen_down({1, 1}, false);
        EXPECT_TRUE(b.is_pressed());
        b.on_pen_move({8, 1}); // off
        b.on_pen_move(c.up);   // and where it ends
        b.on_pen_up(c.up, false);
        EXPECT_EQ(journal.take(), c.expected) << c.up.x;
    }
}

// Pen, key and the program's own press are held side by side. The button counts as pressed while
// one of them lasts, so the state changes with the first press and the last release only, and that
// release clicks.
TEST_F(ButtonTest, PressedByKeyAndPenClicksOnceWhenTheLastPressEnds) {
    node(u"b", 0, {{u"Bind", u"A"}});
    build_form();
    ClickSpot b(form.get(), u"b", &journal);
    journal.clear();
    b.on_pen_down({1, 1}, false);
    EXPECT_TRUE(b.on_key_down(ui::KEY_A));
    b.on_pen_up({1, 1}, false);
    EXPECT_TRUE(b.is_pressed());
    EXPECT_EQ(journal.take(), "form.state_changed b") << "still pressed by the key";
    EXPECT_TRUE(b.on_key_up(ui::KEY_A));
    EXPECT_EQ(journal.take(), "form.state_changed b | click 2,1 | form.clicked b");

    // The program's press and a key press overlap the same way.
    b.set_pressed(true);
    // The second press adds no entry, and neither does the end of the first one, as the key still
    // holds the button down.
    b.on_key_down(ui::KEY_A);
    b.set_pressed(false);
    EXPECT_EQ(journal.take(), "form.state_changed b");
    b.on_key_up(ui::KEY_A);
    EXPECT_EQ(journal.take(), "form.state_changed b | click 2,1 | form.clicked b");

    // Losing the focus ends a key press without a click.
    b.on_key_down(ui::KEY_A);
    // The two entries are the press and its end. The click is dropped because the key was not
    // released on the button.
    b.on_focus_lost(nullptr);
    EXPECT_EQ(journal.take(), "form.state_changed b | form.state_changed b");
}

// The holed picture is 2 x 1 and stretched to 4 x 2, so each of its pixels covers two columns: x 0
// and 1 fall on the hole, x 2 and 3 on the yellow. Hit testing has to map the point back the same
// way.
TEST_F(ButtonTest, TransparentPixelsOfTheShownPicturePassTheTapBelow) {
    node(u"b", 0).pictures = {stretched(u"Normal", u"holed", 2, 1)};
    // The lower z-order puts this control beneath the button at the same place, where it can catch
    // what the button lets through.
    add(placed(u"under", {0, 0}, {4, 2})).integers = {{u"ZOrder", -1}};
    build_form();
    auto under = probe(u"under");
    ControlButton b(form.get(), u"b", 0);
    EXPECT_EQ(painted({4, 2}), (std::vector<std::string>{"..YY", "..YY"}));
    EXPECT_FALSE(b.hit_test({1, 1}));
    EXPECT_TRUE(b.hit_test({2, 1}));
    journal.clear();
    // The whole tap has to reach the control below, and the button must not log even a state
    // change.
    form->on_pen_down({1, 1}, false);
    form->on_pen_up({1, 1}, false);
    EXPECT_EQ(journal.take(), "under.enter | under.down0 1,1 | under.up0 1,1 | under.leave");
    form->on_pen_down({3, 1}, false);
    form->on_pen_up({3, 1}, false);
    EXPECT_EQ(journal.take(), "form.state_changed b | form.state_changed b | form.clicked b");
}

TEST_F(ButtonTest, StatePicturesFollowHoverPressFocusAndEnabling) {
    source.pictures.push_back(u"white");
    root.write_picture("\\skins\\default\\white.bmp", {"W"});
    skin_tools::Element& e = node(u"b", 0, {{u"Bind", u"A"}});
    // Each state has a colour of its own, so the letters tell which picture was used. Only
    // NormalFocus and the key's hint share yellow, so the hint cannot be told apart while the
    // button is focused.
    e.pictures = {stretched(u"Normal", u"red"),        stretched(u"NormalFocus", u"yellow"),
                  stretched(u"Pressed", u"green"),     stretched(u"Disabled", u"blue"),
                  stretched(u"Highlighted", u"white"), stretched(u"Bind", u"yellow")};
    // The hint is 1 wide and 2 high, which is why it takes just the last column of both rows.
    e.points.push_back({u"BindSize", {1, 2}});
    build_form();
    ControlButton b(form.get(), u"b", 0);
    using Rows = std::vector<std::string>;
    EXPECT_EQ(painted({4, 2}), (Rows{"RRRY", "RRRY"})) << "the bound key's hint at the right";
    form->on_mouse_move({1, 1});
    EXPECT_EQ(painted({4, 2}), (Rows{"WWWY", "WWWY"})) << "the pen over it";
    form->on_mouse_move({8, 1});
    EXPECT_EQ(painted({4, 2}), (Rows{"RRRY", "RRRY"})) << "the pen gone";
    form->set_active(true);
    b.take_focus();
    EXPECT_EQ(painted({4, 2}), (Rows{"YYYY", "YYYY"})) << "focused";
    // The button still has the focus here, so green shows that the pressed picture goes before the
    // focused one.
    b.on_pen_down({1, 1}, false);
    EXPECT_EQ(painted({4, 2}), (Rows{"GGGY", "GGGY"}));
    b.on_pen_up({1, 1}, false);
    b.set_enabled(false);
    EXPECT_EQ(painted({4, 2}), (Rows{"BBBB", "BBBB"})) << "disabled: no hint";
    // A first round of click and tap on the disabled button runs unchecked; the journal is cleared
    // and the same input repeated, so only the second round is judged.
    b.click();
    b.on_pen_down({1, 1}, false);
    b.on_pen_up({1, 1}, false);
    journal.clear();
    b.on_pen_down({1, 1}, false);
    b.on_pen_up({1, 1}, false);
    b.click();
    // The two entries come from the pen: a disabled button still goes through pressed and
    // released, and only the click is held back.
    EXPECT_EQ(journal.take(), "form.state_changed b | form.state_changed b") << "no click";
}

// The Normal picture is set on purpose: the rows stay empty because of the Action, not for want of
// a picture.
TEST_F(ButtonTest, HiddenBehaviourIsNeitherPaintedNorHitButKeysAndCommandsClick) {
    node(u"b", 0, {{u"Action", u"BORDER_LEFT"}, {u"Bind", u"A"}}).pictures = {
        stretched(u"Normal", u"red")};
    build_form();
    ControlButton b(form.get(), u"b", 0);
    EXPECT_FALSE(b.behaviour()->drawn());
    EXPECT_EQ(painted({4, 2}), (std::vector<std::string>{"....", "...."}));
    EXPECT_FALSE(b.hit_test({1, 1}));
    journal.clear();
    form->on_key_down(ui::KEY_A);
    form->on_key_up(ui::KEY_A);
    EXPECT_EQ(journal.take(), "form.state_changed b | form.state_changed b | form.clicked b");
    // A command with the button's own name clicks at once, without a press, so no state change is
    // logged.
    EXPECT_TRUE(b.on_command(u"b"));
    EXPECT_EQ(journal.take(), "form.clicked b");
    EXPECT_FALSE(b.on_command(u"other"));
    EXPECT_EQ(journal.take(), "") << "another command is dropped, not passed on";
}

// Unknown words in the skin fall back and do not fail: the vertical alignment becomes 1 and the
// action ACTION_NOTHING, while the known RIGHT is read as 2.
TEST_F(ButtonTest, SkinPropertiesAndSameTextDoesNotRepaint) {
    skin_tools::Element& e = node(u"b", 0,
                                  {{u"Text", u"Go"},
                                   {u"HAlignment", u"RIGHT"},
                                   {u"VAlignment", u"nonsense"},
                                   {u"Action", u"NO_SUCH_ACTION"},
                                   {u"Bind", u"CALL_MAKE"}});
    e.points.push_back({u"BorderMin", {1, 0}});
    build_form();
    ControlButton b(form.get(), u"b", 0);
    EXPECT_EQ(b.text(), u"Go");
    EXPECT_EQ(b.horizontal_alignment(), 2);
    EXPECT_EQ(b.vertical_alignment(), 1);
    EXPECT_EQ(b.action(), ui::ACTION_NOTHING);
    EXPECT_EQ(b.bind_key(), ui::KEY_CALL_MAKE);
    EXPECT_EQ(b.border_max(), (Point{1, 0})) << "BorderMax defaults to BorderMin";
    // Emptied first, so that an entry can only come from the set_text that follows.
    form->invalid.clear();
    b.set_text(u"Go");
    EXPECT_TRUE(form->invalid.empty());
    b.set_text(u"Stop");
    EXPECT_FALSE(form->invalid.empty());

    // A button of kind 2 has no node and reads nothing.
    ControlButton code(form.get(), u"no_node", 2);
    EXPECT_EQ(code.text(), u"");
    // Reading again by hand must also cope with there being no node.
    code.read_properties();
}

TEST_F(ButtonTest, TextIsDrawnInTheStateColourWithinTheBordersAndTheKeyNameInItsHint) {
    // The same string is listed as a font of the skin and named by both font entries of the nodes,
    // so the two have to stay identical.
    const char16_t kFont[] = u"12 0 0 0 TalkmeshTestFixed";
    source.fonts = {kFont};
    struct Case {
        const char16_t* h;
        // -1 leaves that edge unchecked, since each alignment fixes only one edge and the other
        // depends on the text's width.
        int left, right; // of the text's ink
    };
    // The test font leaves the last column of a text blank.
    const Case cases[] = {{u"LEFT", 3, -1}, {u"RIGHT", -1, 34}};
    // With LEFT the ink starts after the left border of 3. With RIGHT the text ends at 40 - 5 =
    // 35, and its blank last column brings the ink to 34. The hint is 10 wide and begins at 40 -
    // 10 = 30, so it overlaps the space of the text.
    for (const Case& c : cases) {
        skin_tools::Element& e = add(placed(c.h, {0, 0}, {40, 16}));
        e.strings = {{u"Text", u"ab"}, {u"HAlignment", c.h}, {u"Bind", u"A"}};
        e.points.push_back({u"BorderMin", {3, 0}});
        e.points.push_back({u"BorderMax", {5, 0}});
        e.points.push_back({u"BindSize", {10, 16}});
        e.fonts = {{u"Normal", kFont}, {u"Bind", kFont}};
        e.colors = {{u"Normal", {255, 0, 0, 255}},
                    {u"Pressed", {0, 255, 0, 255}},
                    {u"Bind", {0, 0, 255, 255}}};
    }
    build_form();
    // Paints the one button directly instead of the form, into a fresh black buffer each time, so
    // no ink is left over from the state before.
    const auto shown = [](ControlButton& b) {
        paint_test::BackBuffer buffer(40, 16);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, {40, 16});
        b.paint(canvas, {0, 0}, {40, 16});
        return buffer.picture();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.h));
        ControlButton b(form.get(), c.h, 0);
        const Ink text = ink_of(shown(b), 'R');
        // Stops here if no red ink was found, as the edges compared below would mean nothing.
        ASSERT_NE(text.left, -1);
        if (c.left >= 0) {
            EXPECT_EQ(text.left, c.left);
        }
        if (c.right >= 0) {
            EXPECT_EQ(text.right, c.right) << "the hint does not narrow the text";
        }
        const Ink hint = ink_of(shown(b), 'B');
        EXPECT_GE(hint.left, 30) << hint;
        b.on_pen_down({1, 1}, false);
        // No red may be left and the green must have the same bounds, so pressing changes the
        // colour but does not shift the text.
        EXPECT_EQ(ink_of(shown(b), 'R'), Ink{});
        EXPECT_EQ(ink_of(shown(b), 'G'), text) << "pressed: the same text in the pressed colour";
        // Released far outside, so the press ends without a click.
        b.on_pen_up({100, 100}, false);
    }
}

} // namespace
