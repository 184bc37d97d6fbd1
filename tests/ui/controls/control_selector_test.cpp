// The selector: stepping with wrap-around, the index set by the program, an empty selector, the
// arrows repeating faster while held by pen or key and the steps their release adds, the keys,
// and what ends a hold (focus loss, disabling).
#include "foundation/active.h"
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/control_selector.h"

namespace {

using namespace controls_test;
using ui::ControlSelector;

// The scheduler is made after the base fixture is up and goes last in TearDown, so it is there for
// as long as the controls and the form are. The controls are dropped before the base TearDown,
// since they sit on the form it ends.
class SelectorTest : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Selector");
        source.pictures = {u"red"};
        root.write_picture("\\skins\\default\\red.bmp", {"R"});
        // Arrows 10 wide either side of the item, on the template "Sel".
        template_form(u"Sel", {40, 10});
        // The three buttons tile the template without gaps: x 0 to 9, 10 to 29 and 30 to 39, which
        // makes up its width of 40. The tap points below rely on this.
        for (auto [name, x, w] : {std::tuple{u"btnLeft", 0, 10}, std::tuple{u"btnItem", 10, 20},
                                  std::tuple{u"btnRight", 30, 10}})
            add(placed(name, {x, 0}, {w, 10}), u"Sel").pictures = {stretched(u"Normal", u"red")};
        add(placed(u"sel", {0, 0}, {40, 10})).strings = {{u"FormTemplate", u"Sel"}};
        add(placed(u"other", {0, 20}, {10, 10}));
    }

    void TearDown() override {
        selector.reset();
        other.reset();
        ControlFixture::TearDown();
        scheduler_.reset();
    }

    // The form with the selector holding `count` items "0", "1", ... and a probe below it.
    void build(int count) {
        build_form();
        form->set_active(true);
        selector = std::make_unique<ControlSelector>(form.get(), u"sel", 0);
        // Each item is a single character counted up from '0', so index and text can be compared
        // directly. With 50 items the characters run on past '9' up to 'a', still all different.
        for (int i = 0; i < count; ++i)
            selector->items.push_back(std::u16string(1, char16_t(u'0' + i)));
        // The items are a plain vector, so the selector shows a change to them only after
        // update(). The journal is cleared last, to leave out what building recorded.
        selector->update();
        other = probe(u"other");
        journal.clear();
    }

    // Counts the index changes told to the form since the journal was last emptied. Taking the
    // journal empties it, so two calls in a row never count the same change twice.
    int changes() {
        int count = 0;
        const std::string lines = journal.take();
        for (std::size_t at = lines.find("form.changed sel"); at != std::string::npos;
             at = lines.find("form.changed sel", at + 1))
            ++count;
        return count;
    }

    // Milliseconds after now at which the index changes, while `ms` pass one by one.
    std::vector<int> steps_during(int ms) {
        std::vector<int> at;
        // Time moves one millisecond per round so that each step is dated exactly; a longer
        // advance would blur the moment or merge several steps into one entry.
        for (int t = 1; t <= ms; ++t) {
            const int before = selector->current_index();
            advance(1);
            if (selector->current_index() != before)
                at.push_back(t);
        }
        return at;
    }

    std::unique_ptr<ControlSelector> selector;
    std::unique_ptr<Probe> other;

private:
    std::unique_ptr<os::CActiveScheduler> scheduler_;
};

// The middle of each button in form coordinates, as the selector sits at the form's origin.
const Point kLeft{5, 5}, kItem{20, 5}, kRight{35, 5};
// One press and release of the item button: a state change for each, then the click, which carries
// the selector's name and not the button's.
const char* const kItemClicked =
    "form.state_changed btnItem | form.state_changed btnItem | form.clicked sel";

TEST_F(SelectorTest, ArrowsAndProgramStepWithWrapAroundAndTellEachChange) {
    struct Case {
        const char* what;
        int start;
        // A negative x marks a case without a tap.
        Point tap; // or none: set_current_index(set)
        int set;
        int index; // afterwards
        int changes;
    } cases[] = {
        {"right from the last", 2, kRight, 0, 0, 1},   {"left from the first", 0, kLeft, 0, 2, 1},
        {"five on three items", 0, {-1, -1}, 5, 2, 1}, {"minus one", 1, {-1, -1}, -1, 2, 1},
        {"the same index", 1, {-1, -1}, 1, 1, 0},
    };
    build(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Going to the start index may itself be told as a change, so the journal is cleared after
        // it and before the step under test.
        selector->set_current_index(c.start);
        journal.clear();
        if (c.tap.x >= 0) {
            form->on_pen_down(c.tap, false);
            form->on_pen_up(c.tap, false);
        } else {
            // The index wraps by the number of items: with three, 5 becomes 2 and -1 becomes 2.
            // Setting the index it already has tells nothing.
            selector->set_current_index(c.set);
        }
        EXPECT_EQ(selector->current_index(), c.index);
        EXPECT_EQ(selector->item_button().text(), std::u16string(1, char16_t(u'0' + c.index)));
        EXPECT_EQ(changes(), c.changes);
    }
    // The item button's click is the selector's.
    form->on_pen_down(kItem, false);
    form->on_pen_up(kItem, false);
    EXPECT_EQ(journal.take(), kItemClicked);
}

TEST_F(SelectorTest, EmptySelectorShowsNothingWithDisabledArrows) {
    build(0);
    // With no items there is nothing to wrap by, and any index ends as 0.
    selector->set_current_index(4);
    EXPECT_EQ(selector->current_index(), 0);
    EXPECT_EQ(selector->item_button().text(), u"");
    EXPECT_FALSE(selector->left_button().is_enabled());
    EXPECT_FALSE(selector->right_button().is_enabled());
    // Filling the list later brings the selector to life without rebuilding it: update() shows the
    // item at index 0 and enables the arrows.
    selector->items = {u"a", u"b"};
    selector->update();
    EXPECT_EQ(selector->item_button().text(), u"a");
    EXPECT_TRUE(selector->right_button().is_enabled());
}

TEST_F(SelectorTest, HeldArrowRepeatsFasterUntilReleasedThenStepsTwiceMore) {
    build(50);
    form->on_pen_down(kRight, false);
    // The gaps are 500, 250, 125 and 63 ms and then stay at 50: each wait is half the one before,
    // but not below 50. That makes eight steps by 1140 ms.
    EXPECT_EQ(steps_during(1140), (std::vector<int>{500, 750, 875, 938, 988, 1038, 1088, 1138}));
    EXPECT_EQ(changes(), 0) << "repeats are not told";
    form->on_pen_up(kRight, false);
    // Eight repeats and the two steps of the release give 10. Only those two are told.
    EXPECT_EQ(selector->current_index(), 10) << "the ending click and the ordinary one";
    EXPECT_EQ(changes(), 2);
    EXPECT_TRUE(steps_during(1000).empty());

    // A short tap steps once.
    form->on_pen_down(kLeft, false);
    // One millisecond short of the first repeat at 500, so the release adds just the ordinary
    // click, from 10 to 9, and no ending click.
    advance(499);
    form->on_pen_up(kLeft, false);
    EXPECT_EQ(selector->current_index(), 9);
    EXPECT_EQ(changes(), 1);
}

TEST_F(SelectorTest, KeysPressTheButtonsAndHeldArrowKeysRepeat) {
    build(50);
    selector->take_focus();
    journal.clear();
    EXPECT_TRUE(form->on_key_down(ui::KEY_RIGHT));
    EXPECT_EQ(steps_during(800), (std::vector<int>{500, 750}));
    EXPECT_TRUE(form->on_key_up(ui::KEY_RIGHT));
    // Two repeats and two steps on release, the same sum as with the pen.
    EXPECT_EQ(selector->current_index(), 4);
    EXPECT_EQ(changes(), 2);

    EXPECT_TRUE(form->on_key_down(ui::KEY_LEFT));
    EXPECT_TRUE(form->on_key_up(ui::KEY_LEFT));
    EXPECT_EQ(selector->current_index(), 3);
    EXPECT_EQ(changes(), 1);

    EXPECT_TRUE(form->on_key_down(ui::KEY_ENTER));
    EXPECT_TRUE(form->on_key_up(ui::KEY_ENTER));
    EXPECT_EQ(journal.take(), kItemClicked);
    // Up and down are not the selector's keys; refusing them leaves them to others.
    EXPECT_FALSE(selector->on_key_down(ui::KEY_UP));

    selector->set_enabled(false);
    // A disabled selector refuses the press but still accepts the release, and neither moves the
    // index.
    EXPECT_FALSE(selector->on_key_down(ui::KEY_RIGHT));
    EXPECT_TRUE(selector->on_key_up(ui::KEY_RIGHT));
    EXPECT_EQ(selector->current_index(), 3);
}

TEST_F(SelectorTest, FocusLossReleasesAHeldArrowAndDisablingStopsTheRepeats) {
    build(50);
    selector->take_focus();
    form->on_key_down(ui::KEY_RIGHT);
    // Long enough for the repeat at 500 ms but not for the next one at 750.
    advance(600);
    other->take_focus();
    EXPECT_FALSE(selector->right_button().is_pressed());
    EXPECT_EQ(selector->current_index(), 3) << "one repeat, the ending click, the ordinary one";
    EXPECT_TRUE(steps_during(1000).empty());

    form->on_pen_down(kLeft, false);
    advance(600);
    // From 3, the single repeat at 500 ms steps left to 2. The pen is still down when the selector
    // is disabled, so only the disabling can stop the repeats.
    EXPECT_EQ(selector->current_index(), 2);
    selector->set_enabled(false);
    EXPECT_TRUE(steps_during(1000).empty());
}

} // namespace
