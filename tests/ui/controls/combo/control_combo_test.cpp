// The combo: where its popup opens and how large, the events a choice raises and their order,
// Enter, Esc and a tap outside ending the popup, the index set while closed, and the popup
// ending when the combo is hidden or deleted while its loop runs.
#include "tests/ui/controls/lists/list_fixture.h"
#include "ui/controls/combo/control_combo_text.h"

#include <functional>

namespace {

using namespace controls_test;
using ui::ControlComboText;
using ui::ControlDropdown;

// Runs a step inside the popup's loop, on its first pass.
class DuringLoop : public os::TimerListener {
public:
    // Must be called before the popup is opened, since the opening call returns only when the
    // popup has ended. The timer of 0 then fires from inside the popup's own loop.
    void start(std::function<void()> step) {
        step_ = std::move(step);
        timer_.start(0);
    }
    void on_timer(os::Timer&) override { step_(); }

private:
    std::function<void()> step_;
    os::Timer timer_{this};
};

// Holds one combo over a skin whose parts are found by their kind names. Tests call build(), then
// run their checks inside the popup's loop through open_with() or during(), and read the outcome
// once it has returned.
class ComboTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        // The combo at (10, 100), 100 x 20, its button the right 20; the popup 60 high with a
        // list of rows 20 high that fills it.
        skin_tools::Element& cmb = add(placed(u"cmb", {10, 100}, {100, 20}));
        cmb.strings = {{u"ButtonKind", u"CmbButton"},
                       {u"EditKind", u"CmbEdit"},
                       {u"ListKind", u"CmbList"},
                       {u"DropdownForm", u"Drop"}};
        cmb.integers = {{u"ButtonWidth", 20}};
        // No width is given; the popup is expected to take the combo's 100.
        cmb.points.push_back({u"DropdownSize", {0, 60}});
        add(placed(u"other", {0, 0}, {10, 10}));
        source.globals.push_back(part(u"CmbButton", stretched(u"Normal", u"red")));
        source.globals.push_back(element(u"CmbEdit"));
        skin_tools::Element list = placed(u"CmbList", {0, 0}, {100, 60});
        list.strings = {
            {u"AnchorX", u"BOTH_SIDE"}, {u"AnchorY", u"BOTH_SIDE"}, {u"KindScroll", u"VBar"}};
        list.integers = {{u"ItemHeight", 20}, {u"ScrollWidth", 10}};
        source.globals.push_back(list);
        template_form(u"Drop", {100, 60});
    }

    void TearDown() override {
        // The combo was made with a pointer to the form, so it goes before the base fixture is
        // torn down.
        combo.reset();
        ListFixture::TearDown();
    }

    // Leaves item 1 current and the journal empty. The names use a single digit, so `items` may be
    // 10 at most.
    void build(int items = 5) {
        build_form();
        form->set_active(true);
        combo = std::make_unique<ControlComboText>(form.get(), u"cmb", 0);
        for (int i = 0; i < items; ++i)
            combo->items.push_back(u"item " + std::u16string(1, char16_t(u'0' + i)));
        combo->refresh();
        combo->set_current_index(1);
        journal.clear();
    }

    // `step` runs inside the loop of the popup opened next.
    void during(std::function<void(ui::Form& popup)> step) {
        // The step is copied into the timer's function, as this call has returned long before the
        // loop runs it.
        during_.start([this, step] {
            step(*combo->popup());
            // A step that leaves it open fails its test rather than hanging it.
            if (combo)
                combo->close();
        });
    }

    // Opens the popup by a tap on the combo's button; `step` runs inside its loop.
    void open_with(std::function<void(ui::Form& popup)> step) {
        during(std::move(step));
        // The button covers x 90 to 110 of the form, so 105 is on it. The tap does not return
        // until the popup has closed, so what the step stored can be read straight after.
        form->on_pen_down({105, 110}, false);
        form->on_pen_up({105, 110}, false);
    }

    // A tap on a row of the open list, in the popup's coordinates.
    static void tap_row(ui::Form& popup, int row) {
        // The middle of a row 20 high: row 2 is pressed at y 50. This counts on the list filling
        // the popup and not being scrolled.
        popup.on_pen_down({20, row * 20 + 10}, false);
        popup.on_pen_up({20, row * 20 + 10}, false);
    }

    std::string text() { return narrow(combo->frame().text()); }

    // The choice's events since the last take: row clicks, the popup's end and changes.
    std::string events() {
        // The separator added at the end lets the loop find the last line like the others; an
        // empty journal gives one empty line, which matches no event.
        std::string kept, lines = journal.take() + " | ";
        for (std::size_t at = 0, end; (end = lines.find(" | ", at)) != std::string::npos;
             at = end + 3) {
            const std::string line = lines.substr(at, end - at);
            for (const char* event : {".cell_click", ".dropdown", ".changed"})
                if (line.find(event) != std::string::npos)
                    kept += (kept.empty() ? "" : " | ") + line;
        }
        return kept;
    }

    // Owned by pointer so that a test can delete it while its popup is open.
    std::unique_ptr<ControlComboText> combo;

private:
    DuringLoop during_;
};

// Below is taken if it fits, ends included: 240 + 20 + 60 = 320. From 250 it would reach 330, so
// the popup goes above, at 250 - 60 = 190. Above must leave a top greater than 0: from 60 it would
// be exactly 0, so it stays below at 80.
TEST_F(ComboTest, PopupOpensBelowOrAboveWhereOnlyThereItFits) {
    struct Case {
        const char* what;
        int y, height, popup, form;
        int expected_y;
    } cases[] = {
        {"room below", 100, 20, 60, 320, 120},
        {"exactly room below", 240, 20, 60, 320, 260},
        {"no room below", 250, 20, 60, 320, 190},
        {"room nowhere", 40, 20, 60, 100, 60},
        {"above would touch the top", 60, 20, 60, 100, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ControlDropdown::popup_position({7, c.y}, c.height, {50, c.popup}, c.form),
                  (Point{7, c.expected_y}));
    }
}

TEST_F(ComboTest, PopupIsAsWideAsTheComboAndShowsTheItemsWithTheCurrentOne) {
    build();
    Point popup_size, list_size;
    // -2 is neither a row nor the -1 of no row, so a step that never ran shows up.
    int current = -2, rows = 0;
    bool focused = false;
    open_with([&](ui::Form& popup) {
        popup_size = popup.size();
        list_size = combo->list()->size();
        current = combo->list()->current_row();
        rows = combo->list()->rows();
        focused = popup.focused() == combo->list();
        // Ends the loop. The list exists only while the popup is open, which is why its values are
        // copied above.
        popup.on_key_down(ui::KEY_ESC);
    });
    EXPECT_EQ(popup_size, (Point{100, 60}));
    EXPECT_EQ(list_size, (Point{100, 60}));
    EXPECT_EQ(current, 1);
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(focused);
    EXPECT_FALSE(combo->is_open());
    EXPECT_EQ(combo->list(), nullptr);
    EXPECT_EQ(events(), "form.dropdown cmb");
}

TEST_F(ComboTest, TapOnAnItemClosesThePopupAndTellsTheChoiceAfterTheClose) {
    struct Case {
        int row;
        const char* events;
        const char* shown;
    } cases[] = {
        {1, "form.cell_click  | form.dropdown cmb", "item 1"},
        {2, "form.cell_click  | form.dropdown cmb | form.changed cmb", "item 2"},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each case starts from item 1, so tapping row 1 is a choice without a change and raises
        // no changed event.
        combo->set_current_index(1);
        journal.clear();
        open_with([&](ui::Form& popup) { tap_row(popup, c.row); });
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(combo->current_index(), c.row);
        EXPECT_EQ(text(), c.shown);
        EXPECT_FALSE(combo->is_open());
    }
}

TEST_F(ComboTest, EnterEscAndATapOutsideCloseThePopupKeepingTheIndexReached) {
    build();
    // The form's Enter reaches the combo only through the focus.
    combo->take_focus();
    struct Case {
        const char* what;
        std::function<void(ui::Form&)> close;
    } cases[] = {
        {"Enter", [](ui::Form& popup) { popup.on_key_down(ui::KEY_ENTER); }},
        {"Esc", [](ui::Form& popup) { popup.on_key_down(ui::KEY_ESC); }},
        {"a tap outside",
         [](ui::Form& popup) {
             // A point 5 left of and 5 above the popup's corner. It goes through the platform's
             // pen, not the popup's handlers, because it lies outside the popup.
             POINT outside{0, 0};
             ClientToScreen(popup.window(), &outside);
             PlatformTest_Pen(WM_LBUTTONDOWN, outside.x - 5, outside.y - 5);
             PlatformTest_Pen(WM_LBUTTONUP, outside.x - 5, outside.y - 5);
         }},
    };
    int expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        during([&](ui::Form& popup) {
            // One row down in each pass: the index goes from 1 to 2, 3 and 4, the last of the five
            // items. Even Esc keeps the row reached.
            popup.on_key_down(ui::KEY_DOWN);
            c.close(popup);
        });
        EXPECT_TRUE(form->on_key_down(ui::KEY_ENTER)) << "Enter opens the focused combo";
        ++expected;
        EXPECT_FALSE(combo->is_open());
        EXPECT_EQ(combo->current_index(), expected);
        // The move in the list raises no change by itself; a single one follows the popup's end.
        EXPECT_EQ(events(), "form.dropdown cmb | form.changed cmb");
        EXPECT_EQ(text(), "item " + std::to_string(expected));
        // Handles the messages still waiting before the next popup opens.
        pump();
    }
}

TEST_F(ComboTest, IndexSetWhileClosedIsToldAtOnceAndOneOutsideTheItemsShowsNothing) {
    build(3);
    EXPECT_EQ(text(), "item 1");
    combo->set_current_index(2);
    EXPECT_EQ(journal.take(), "form.changed cmb");
    EXPECT_EQ(text(), "item 2");
    combo->set_current_index(2);
    EXPECT_EQ(journal.take(), "");
    // One past the last of three items, and one before the first.
    for (int outside : {3, -1}) {
        combo->set_current_index(outside);
        EXPECT_EQ(text(), "");
    }
    combo->items.push_back(u"item 3");
    combo->refresh();
    // The index is -1 by now, so a fourth item does not bring a text back.
    EXPECT_EQ(text(), "");
    combo->set_current_index(3);
    EXPECT_EQ(text(), "item 3");
}

TEST_F(ComboTest, HidingTheComboWhileOpenClosesThePopup) {
    build();
    open_with([&](ui::Form&) { combo->set_visible(false); });
    EXPECT_FALSE(combo->is_open());
    EXPECT_EQ(events(), "form.dropdown cmb");
}

TEST_F(ComboTest, DeletingTheComboWhileOpenEndsTheLoopAndLeavesThePopupClean) {
    build();
    open_with([&](ui::Form& popup) {
        // The pen held on a row: the list is the popup's focused, hovered and captured child.
        popup.on_mouse_move({20, 30});
        popup.on_pen_down({20, 30}, false);
        // The helper then finds no combo and does not close anything itself, so only the deletion
        // can end the loop.
        combo.reset();
        EXPECT_EQ(popup.focused(), nullptr);
        EXPECT_EQ(popup.hovered(), nullptr);
        EXPECT_EQ(popup.captured(), nullptr);
        // The rest of the gesture and a key still arrive at the popup and must not reach the
        // deleted list.
        popup.on_mouse_move({20, 50});
        popup.on_pen_up({20, 50}, false);
        popup.on_key_down(ui::KEY_DOWN);
    });
    EXPECT_EQ(combo, nullptr);
    EXPECT_EQ(events(), "") << "nothing is raised for a combo that has gone";
}

} // namespace
