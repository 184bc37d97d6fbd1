// The control base: what each kind reads from the skin, the report of properties only code may
// set, hit testing, visibility, enabled state and focus, timers, z-order, and a control that
// outlives its container.
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "tests/ui/controls/control_fixture.h"
#include "ui/controls/anchor.h"
#include "ui/controls/posted_message_box.h"
#include "ui/draw/cursor.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

namespace {

using namespace controls_test;

// The key whose "Log" value switches the log on. The report test sets it to 1 and TearDown sets it
// back to 0 for the tests that follow.
const char16_t* const kLogKey = u"HKEY_CURRENT_USER\\Software\\Zarni";

// The arguments of one message box call, copied because the strings come in by reference.
struct Box {
    HWND owner;
    std::u16string caption, text;
};
// Global because the box call is replaced by a plain function, which has no fixture to reach.
// SetUp empties it for each test.
std::vector<Box> g_boxes;

// Runs while the next box is up, once.
std::function<void()> g_while_box_shows;

// A box runs a modal loop of its own: it takes the messages that show further boxes.
void record_box(HWND owner, const std::u16string& caption, const std::u16string& text) {
    g_boxes.push_back({owner, caption, text});
    // The callback is taken out before it runs. Pumping below can enter this function again for a
    // further box, and that inner call must find no callback left.
    if (auto during = std::exchange(g_while_box_shows, nullptr)) {
        during();
        ControlFixture::pump_messages();
    }
}

// Puts record_box in place of the real message box, so that a report neither shows a window nor
// waits for a user, and restores the previous call afterwards.
class ControlTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        g_boxes.clear();
        g_while_box_shows = nullptr;
        previous_call_ = ui::set_message_box_call(record_box);
    }
    void TearDown() override {
        ui::set_message_box_call(previous_call_);
        // The log is switched off first, so that the call to log_stream() on the next line finds
        // it off and closes the file.
        os::reg_write_dword(kLogKey, u"Log", 0);
        os::log_stream(); // closes the file before the root goes
        ControlFixture::TearDown();
    }
    // The log as plain ASCII. A file that does not exist gives an empty string, which is how a
    // test sees that nothing was logged.
    std::string read_log() const {
        std::string path =
            root.root().host_path("/Temp/" + liba::narrow(os::expand_path(u"%app_name%")) + ".txt");
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string ascii;
        // The file holds two bytes per character after two leading ones, so the loop starts at 2
        // and keeps the first byte of each pair: 55 00 gives "U". This is enough for ASCII text
        // only.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            ascii += bytes[i];
        return ascii;
    }

private:
    ui::MessageBoxCall previous_call_ = nullptr;
};

// The kind is the third argument of the constructor: 0 reads the form's own node, 1 a global node
// of the skin, and 2 none.
TEST_F(ControlTest, EachKindReadsItsOwnNodeAndKindTwoReadsNothing) {
    skin_tools::Element node = placed(u"c0", {10, 20}, {30, 40});
    node.strings = {{u"AnchorX", u"MAX_SIDE"}, {u"AnchorY", u"BOTH_SIDE"}, {u"Cursor", u"HAND"}};
    node.integers = {{u"TabOrder", 3}, {u"ZOrder", 2}};
    add(node);
    skin_tools::Element global = placed(u"Shared", {1, 2}, {3, 4});
    global.strings = {{u"AnchorX", u"RATIO"}};
    source.globals = {global};
    // This node is in the skin on purpose: if kind two did read it, the zeros expected below would
    // come out as 50, 60, 70 and 80.
    add(placed(u"c2", {50, 60}, {70, 80}));
    build_form();

    auto c0 = probe(u"c0");
    EXPECT_EQ(c0->name(), u"c0");
    EXPECT_EQ(c0->design_position(), (Point{10, 20}));
    EXPECT_EQ(c0->design_size(), (Point{30, 40}));
    EXPECT_EQ(c0->anchor_x(), ui::MAX_SIDE);
    EXPECT_EQ(c0->anchor_y(), ui::BOTH_SIDE);
    EXPECT_EQ(c0->tab_order(), 3);
    EXPECT_EQ(c0->z_order(), 2);
    EXPECT_EQ(c0->cursor(), ui::cursor_by_name(u"HAND"));
    EXPECT_EQ(c0->position(), (Point{10, 20})); // laid out on joining: the form is as designed
    EXPECT_EQ(c0->size(), (Point{30, 40}));

    Probe c1(form.get(), u"Shared", 1, &journal);
    // A control made from a global node has no name of its own; only the element name tells where
    // its properties came from.
    EXPECT_EQ(c1.name(), u"");
    EXPECT_EQ(c1.element_name(), u"Shared");
    EXPECT_EQ(c1.design_position(), (Point{1, 2}));
    EXPECT_EQ(c1.anchor_x(), ui::RATIO);

    Probe c2(form.get(), u"c2", 2, &journal);
    EXPECT_EQ(c2.design_position(), (Point{}));
    EXPECT_EQ(c2.design_size(), (Point{}));
    EXPECT_EQ(c2.size(), (Point{}));
    // Without a node the anchors, the z-order and the cursor keep their defaults.
    EXPECT_EQ(c2.anchor_x(), ui::MIN_SIDE);
    EXPECT_EQ(c2.z_order(), 0);
    EXPECT_TRUE(c2.cursor().is_none());
    // Code sets what the skin does not; the container lays the control out again.
    c2.set_layout_rect({5, 6}, {7, 8});
    EXPECT_EQ(c2.position(), (Point{5, 6}));
    EXPECT_EQ(c2.size(), (Point{7, 8}));
}

// One property set in the skin. `value` is used for integers and `text_value` for strings, as
// `is_string` chooses.
struct UnsupportedCase {
    const char* what;
    bool is_string;
    const char16_t* property;
    std::int32_t value;
    const char16_t* text_value;
    const char* report; // the property line, or null for no report
};

class Unsupported : public ControlTest, public ::testing::WithParamInterface<UnsupportedCase> {};

TEST_P(Unsupported, IsLoggedAtOnceAndBoxedOnlyOnceTheMessageLoopRuns) {
    const UnsupportedCase& c = GetParam();
    skin_tools::Element node = placed(u"btnX", {0, 0}, {10, 10});
    if (c.is_string)
        node.strings = {{c.property, c.text_value}};
    else
        node.integers = {{c.property, c.value}};
    node.strings.push_back({u"AnchorX", u"NOT_A_MODE"}); // unknown names are no report
    add(node);
    build_form();
    // Logging must be on before the control is built, because the integer properties are reported
    // during construction.
    ASSERT_TRUE(os::reg_write_dword(kLogKey, u"Log", 1));

    auto control = probe(u"btnX");
    // String properties are not looked at by the constructor of a plain control; the check has to
    // be asked for by name.
    if (c.is_string)
        control->check_unsupported_string(c.property);
    EXPECT_TRUE(g_boxes.empty()) << "no modal loop while the control is being built";
    // The file is read through a second stream, so what is still buffered must be written out
    // first.
    os::log_stream().flush();
    // Log and box share this text. The log puts "Unsupported: " before it, while the box has that
    // word as its caption.
    std::string expected_text;
    if (c.report)
        expected_text = std::string("Form {FormTest}\nControl {btnX}\n") + c.report + "\n";
    EXPECT_EQ(read_log(), c.report ? "Unsupported: " + expected_text : "");

    // The box was only posted; it is shown when the message is handled here.
    pump();
    if (!c.report) {
        EXPECT_TRUE(g_boxes.empty());
        return;
    }
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].owner, form->window());
    EXPECT_EQ(g_boxes[0].caption, u"Unsupported");
    EXPECT_EQ(liba::narrow(g_boxes[0].text), expected_text);
    // The unknown anchor name falls back to the default, just as if the skin had not set it.
    EXPECT_EQ(control->anchor_x(), ui::MIN_SIDE);
    EXPECT_TRUE(control->wants_focus()); // the skin's value is ignored
    EXPECT_TRUE(control->visible());
}

// The two marker cases expect silence. Any other value is reported, even one next to the marker
// (199902) or one that asks for the usual state (Enabled 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, Unsupported,
    ::testing::Values(
        UnsupportedCase{"the marker value itself", false, u"WantFocus", 199901, nullptr, nullptr},
        UnsupportedCase{"WantFocus", false, u"WantFocus", 0, nullptr, "Count Property {WantFocus}"},
        UnsupportedCase{"Visible", false, u"Visible", 0, nullptr, "Count Property {Visible}"},
        UnsupportedCase{"Enabled", false, u"Enabled", 1, nullptr, "Count Property {Enabled}"},
        UnsupportedCase{"Gestures", false, u"Gestures", 199902, nullptr,
                        "Count Property {Gestures}"},
        UnsupportedCase{"a string property", true, u"Caption", 0, u"ok",
                        "String Property {Caption}"},
        UnsupportedCase{"the string marker", true, u"Caption", 0, u"199901", nullptr}));

TEST_F(ControlTest, BoxWhoseOwnerWentMeanwhileHasNoOwner) {
    add(placed(u"btnX", {0, 0}, {10, 10})).integers = {{u"Visible", 1}};
    build_form();
    auto control = probe(u"btnX");
    // The control goes before the form it belongs to. Both are gone when the posted report is
    // handled, yet the report must still be shown, with a null owner in place of the destroyed
    // window.
    control.reset();
    form.reset();
    pump();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].owner, nullptr);
}

TEST_F(ControlTest, ReportsShowOnceEachInTheOrderFoundEvenWhenMadeWhileABoxIsUp) {
    add(placed(u"x", {0, 0}, {10, 10})).integers = {{u"Visible", 1}};
    add(placed(u"y", {0, 0}, {10, 10})).integers = {{u"Gestures", 1}, {u"WantFocus", 1}};
    add(placed(u"z", {0, 0}, {10, 10})).integers = {{u"Enabled", 1}};
    build_form();
    auto x = probe(u"x");
    // Declared outside the callback so that y lives on after it returns, and is still there while
    // its reports are shown.
    std::unique_ptr<Probe> y, z;
    // Building y finds two more reports while the box for x is up. They must wait their turn, and
    // neither get lost nor be shown again when the outer loop goes on.
    g_while_box_shows = [&] { y = probe(u"y"); }; // shown by the first box's own loop
    pump();
    // Made after the queue has run empty, to show that a later report starts it again.
    z = probe(u"z");
    pump();
    std::vector<std::string> shown;
    // The line naming the form is the same in each report, so the comparison starts at the
    // control's line.
    for (const Box& box : g_boxes)
        shown.push_back(liba::narrow(box.text.substr(box.text.find(u"Control"))));
    EXPECT_EQ(shown, (std::vector<std::string>{"Control {x}\nCount Property {Visible}\n",
                                               "Control {y}\nCount Property {Gestures}\n",
                                               "Control {y}\nCount Property {WantFocus}\n",
                                               "Control {z}\nCount Property {Enabled}\n"}));
}

TEST_F(ControlTest, FocusPictureCoversTheControlOnlyWhileItHasTheFocus) {
    source.pictures = {u"focus"};
    skin_tools::PictureProperty focus;
    focus.name = u"Focus";
    focus.picture = u"focus";
    // Four x,y pairs: the first two coincide at 0,0 and the last two at 2,2. The edges therefore
    // have no width, and the whole 2 x 2 picture is the middle that gets stretched.
    std::uint16_t points[8] = {0, 0, 0, 0, 2, 2, 2, 2};
    std::copy(points, points + 8, focus.points);
    focus.stretch = true;
    add(placed(u"a", {2, 1}, {3, 2})).pictures = {focus};
    add(placed(u"b", {0, 0}, {1, 1}));
    root.write_picture("\\skins\\default\\focus.bmp", {"RR", "RR"});
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    paint_test::BackBuffer buffer(6, 4);
    // The buffer is filled with white before each paint, so a focus picture left from the call
    // before cannot pass for a new one.
    auto painted = [&] {
        buffer.fill(paint_test::kWhite);
        ui::Canvas canvas(buffer.dc(), {0, 0}, {6, 4});
        form->paint(canvas, {0, 0}, {6, 4});
        return buffer.picture();
    };
    const std::vector<std::string> plain = {"WWWWWW", "WWWWWW", "WWWWWW", "WWWWWW"};
    // The control at 2,1 of size 3 x 2 covers columns 2 to 4 of rows 1 and 2.
    const std::vector<std::string> focused = {"WWWWWW", "WWRRRW", "WWRRRW", "WWWWWW"};

    a->take_focus();
    // The control has the focus within its form, but the picture also needs the form to be active.
    EXPECT_EQ(painted(), plain) << "the form is not active";
    form->set_active(true);
    EXPECT_EQ(painted(), focused);
    b->take_focus();
    EXPECT_EQ(painted(), plain);
}

TEST_F(ControlTest, HitTestTakesTheLeftAndTopEdgesOnly) {
    add(placed(u"c", {10, 20}, {5, 4}));
    add(placed(u"flat", {10, 20}, {0, 4}));
    build_form();
    auto c = probe(u"c");
    auto flat = probe(u"flat");
    // The right and bottom edges are outside: 10 plus a width of 5 makes x 14 the last hit and 15
    // a miss, and 20 plus a height of 4 does the same for y 23 and 24.
    const std::pair<Point, bool> cases[] = {{{10, 20}, true},  {{14, 23}, true}, {{15, 20}, false},
                                            {{10, 24}, false}, {{9, 20}, false}, {{10, 19}, false},
                                            {{14, 24}, false}};
    for (const auto& [point, hit] : cases)
        EXPECT_EQ(c->hit_test(point), hit) << point.x << "," << point.y;
    // With a width of 0 no point is inside, not even the control's own corner.
    EXPECT_FALSE(flat->hit_test({10, 20}));
}

TEST_F(ControlTest, ShowingInAHiddenParentReportsHiddenAndTakesEffectWithTheParent) {
    template_form(u"Group", {100, 100});
    add(placed(u"group", {0, 0}, {100, 100}));
    add(placed(u"c", {10, 10}, {20, 20}), u"Group");
    build_form();
    auto group = panel(u"group", u"Group");
    auto c = probe(u"c", group->container());
    // Both are hidden by their own setting, so each has to be shown before the child can be seen.
    c->set_visible(false);
    group->set_visible(false);
    journal.clear();
    form->invalid.clear();

    c->set_visible(true);
    // The report carries what is really visible, not the setting just made: still 0, because the
    // parent is hidden. The area is invalidated all the same.
    EXPECT_EQ(journal.take(), "c.visible_changed 0");
    ASSERT_EQ(form->invalid.size(), 1u);
    EXPECT_EQ(form->invalid[0], (std::pair<Point, Point>{{10, 10}, {20, 20}}));
    EXPECT_FALSE(c->is_visible());

    group->set_visible(true);
    // The child's own setting was kept, so showing the parent is enough to make it visible, and it
    // hears of it.
    EXPECT_EQ(journal.take(), "c.visible_changed 1");
    EXPECT_TRUE(c->is_visible());
}

TEST_F(ControlTest, DisablingTheContainerTellsOnlyChildrenThatAreEnabledThemselves) {
    template_form(u"Group", {100, 100});
    add(placed(u"group", {0, 0}, {100, 100}));
    add(placed(u"on", {0, 0}, {10, 10}), u"Group");
    add(placed(u"off", {20, 0}, {10, 10}), u"Group");
    build_form();
    auto group = panel(u"group", u"Group");
    auto on = probe(u"on", group->container());
    auto off = probe(u"off", group->container());
    // A child counts as enabled only if it and its container both are. This one is already
    // disabled, so disabling the group changes nothing for it and it is not told.
    off->set_enabled(false);
    journal.clear();
    group->set_enabled(false);
    EXPECT_EQ(journal.take(), "on.enabled_changed 0");
    EXPECT_FALSE(on->is_enabled());
    off->set_enabled(true); // stays disabled through its container: no change to report
    EXPECT_EQ(journal.take(), "");
    group->set_enabled(true);
    EXPECT_EQ(journal.take(), "off.enabled_changed 1 | on.enabled_changed 1"); // list order
}

// `change` takes the right to focus from the focused control; `focused_after` is the name expected
// to hold the focus then, empty for none.
struct FocusLossCase {
    const char* what;
    std::function<void(Control&)> change;
    bool others_can_focus;
    const char* focused_after;
};

TEST_F(ControlTest, LosingTheRightToFocusMovesTheFocusOnOrClearsIt) {
    for (const char16_t* name : {u"a", u"b", u"c"})
        add(placed(name, {0, 0}, {10, 10}));
    build_form();
    const FocusLossCase cases[] = {
        {"hidden", [](Control& c) { c.set_visible(false); }, true, "a"},
        {"disabled", [](Control& c) { c.set_enabled(false); }, true, "a"},
        {"no longer wanting it", [](Control& c) { c.set_want_focus(false); }, true, "a"},
        {"hidden, nothing else", [](Control& c) { c.set_visible(false); }, false, ""},
        {"disabled, nothing else", [](Control& c) { c.set_enabled(false); }, false, ""},
    };
    // The controls are built anew in each round, so no setting of one case reaches the next.
    for (const FocusLossCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = probe(u"a");
        auto b = probe(u"b");
        auto cc = probe(u"c");
        // The focused b stands between two candidates, so the result also shows the direction: the
        // focus goes to a, before it in tab order, and not to c.
        a->set_tab_order(1);
        b->set_tab_order(2);
        cc->set_tab_order(3);
        // The other two are ruled out in different ways, one by not wanting the focus and one by
        // being disabled. Neither may be chosen.
        if (!c.others_can_focus) {
            a->set_want_focus(false);
            cc->set_enabled(false);
        }
        form->set_active(true);
        b->take_focus();
        ASSERT_EQ(form->focused(), b.get());
        c.change(*b);
        EXPECT_EQ(form->focused() ? narrow(form->focused()->name()) : "", c.focused_after);
        form->set_active(false);
    }
}

TEST_F(ControlTest, ShowingAFocusableControlFocusesItWhenTheContainerHasNoFocus) {
    add(placed(u"a", {0, 0}, {10, 10}));
    add(placed(u"b", {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    // Neither control can take the focus now: one is hidden and the other disabled.
    a->set_visible(false);
    b->set_enabled(false);
    EXPECT_EQ(form->focused(), nullptr);
    b->set_visible(false);
    b->set_visible(true); // disabled: not focused
    EXPECT_EQ(form->focused(), nullptr);
    a->set_visible(true);
    EXPECT_EQ(form->focused(), a.get());
    b->set_enabled(true);
    b->set_visible(false);
    b->set_visible(true); // the container has a focused child already
    EXPECT_EQ(form->focused(), a.get());
}

TEST_F(ControlTest, OneTimerPerControlRunsUntilKilledAndOnlyItsOwnerHearsIt) {
    add(placed(u"a", {0, 0}, {10, 10}));
    add(placed(u"b", {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    // Counts the messages for one timer id that reached the form, whether or not a control acted
    // on them.
    auto count = [&](int id) {
        return std::count(form->timer_messages.begin(), form->timer_messages.end(), id);
    };
    // Intervals are in seconds. Setting a timer again replaces the first one under a new id, so a
    // late message of the old timer could not be taken for the new one's.
    a->set_timer(0.5);
    int first = a->timer_id();
    a->set_timer(0.2);
    int second = a->timer_id();
    b->set_timer(0.4);
    int other = b->timer_id();
    EXPECT_NE(first, second);
    EXPECT_NE(second, other);

    advance(200);
    EXPECT_EQ(a->timers_heard, 1);
    EXPECT_EQ(b->timers_heard, 0); // every control hears the message, only the owner acts
    advance(200);
    advance(200);
    // At 600 ms the timer of 200 ms has fired three times and the one of 400 ms once. The replaced
    // timer would have fired at 500.
    EXPECT_EQ(a->timers_heard, 3);
    EXPECT_EQ(b->timers_heard, 1);
    EXPECT_EQ(count(first), 0) << "the replaced timer never fires";

    a->kill_timer();
    EXPECT_EQ(a->timer_id(), 0);
    a->kill_timer(); // harmless without a timer
    b.reset();       // leaving the container ends its timer
    form->timer_messages.clear();
    // Long enough for both ended timers to have fired, had they still been running.
    advance(1000);
    EXPECT_EQ(a->timers_heard, 3);
    EXPECT_EQ(count(second) + count(other), 0);
}

TEST_F(ControlTest, NewZOrderSortsAtOnceAndEqualOnesKeepTheirOrder) {
    for (const char16_t* name : {u"a", u"b", u"c"})
        add(placed(name, {0, 0}, {10, 10}));
    build_form();
    auto a = probe(u"a");
    auto b = probe(u"b");
    auto c = probe(u"c");
    // The names in the container's own order, which runs from the lowest control to the topmost.
    auto order = [&] {
        std::string names;
        for (Control* child : form->children())
            names += narrow(child->name());
        return names;
    };
    EXPECT_EQ(order(), "cba"); // the newest of equals goes below
    b->set_z_order(1);
    // Raising b to 1 puts it above the two left at 0, which keep their order.
    EXPECT_EQ(order(), "cab");
    a->set_z_order(1);
    // Now a equals b, and stays below it as before: becoming equal moves neither.
    EXPECT_EQ(order(), "cab");
    c->set_z_order(2);
    EXPECT_EQ(order(), "abc");
}

TEST_F(ControlTest, ControlOutlivingItsContainerIsLeftAloneAndItsTimerStops) {
    template_form(u"Group", {100, 100});
    add(placed(u"group", {0, 0}, {100, 100}));
    add(placed(u"c", {10, 10}, {20, 20}), u"Group");
    build_form();
    auto group = panel(u"group", u"Group");
    auto c = probe(u"c", group->container());
    // The timer and the focus both tie the control to its container, so both must be undone when
    // the container goes first.
    c->set_timer(0.1);
    c->take_focus();

    group.reset();
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(c->timer_id(), 0);
    EXPECT_FALSE(c->is_visible());
    EXPECT_FALSE(c->has_focus());
    // From here on each call runs without a parent. A click finds nobody to pass it to and is
    // reported as not handled; hiding and invalidating do nothing harmful.
    EXPECT_FALSE(c->on_clicked(c.get(), {}));
    c->set_visible(false);
    c->invalidate();
    // Five periods of the 0.1 s timer, none of which may be heard.
    advance(500);
    EXPECT_EQ(c->timers_heard, 0);
    c.reset(); // must not reach the freed container
}

} // namespace
