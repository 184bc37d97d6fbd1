// Scroll bars and the scroll view: the parts laid out from range, page and position (also on
// bars too short for their arrows), the position clamped into the range, a held arrow repeating
// by the clock, a dragged thumb staying under the pen, and the bars a content size calls for.
#include "tests/ui/controls/lists/list_fixture.h"
#include "ui/controls/scroll/control_scroll_view.h"

namespace {

using namespace controls_test;
using ui::ControlScrollBar;

// Where a part lies along the bar: start and length.
struct Span {
    int start;
    int length;
    friend bool operator==(const Span&, const Span&) = default;
};

// Reads only the axis the bar runs along, so vertical and horizontal cases can share one table of
// expected spans.
Span span(const ControlScrollBar& bar, const ui::Control& part) {
    return bar.vertical() ? Span{part.position().y, part.size().y}
                          : Span{part.position().x, part.size().x};
}

// Bars are put straight on the form with no list around them, so a test has to call build_form()
// before make_bar().
class ScrollBarTest : public ListFixture {
protected:
    // A vertical bar at (0, 0), 10 x `length`.
    std::unique_ptr<ControlScrollBar> make_bar(int length,
                                               const std::u16string& element = u"VBar") {
        auto bar = std::make_unique<ControlScrollBar>(form.get(), element, 1);
        // The element name decides which way the length runs: any name but VBar gets a bar lying
        // flat, 10 high.
        bar->set_rect({0, 0}, element == u"VBar" ? Point{10, length} : Point{length, 10});
        return bar;
    }

    // Empties the journal as it counts, so each call reports the scrolls since the one before.
    int scrolls() { return taken("scroll"); }
};

TEST_F(ScrollBarTest, PartsFollowRangePageAndPosition) {
    struct Case {
        const char* what;
        const char16_t* bar;
        int length, max, page, position;
        // The 72 pixels of travel are shared out by range. For page 2 at position 2 of 10, the
        // space before is 72 * 2 / 10 = 14.4, cut to 14, and the space after is 72 * 6 / 10 =
        // 43.2, cut to 43. The thumb gets the rest of the 80 pixels between the arrows, 23, so
        // rounding leaves no gap.
        Span before, thumb, after;
    } cases[] = {
        // Travel 100 - 10 - 8 - 10 = 72.
        {"half a page at the start", u"VBar", 100, 10, 5, 0, {10, 0}, {10, 44}, {54, 36}},
        {"half a page at the end", u"VBar", 100, 10, 5, 5, {10, 36}, {46, 44}, {90, 0}},
        {"a fifth down", u"VBar", 100, 10, 2, 2, {10, 14}, {24, 23}, {47, 43}},
        {"an empty range fills the travel", u"VBar", 100, 0, 1, 0, {10, 0}, {10, 80}, {90, 0}},
        {"horizontal", u"HBar", 100, 10, 5, 5, {10, 36}, {46, 44}, {90, 0}},
        // Shorter than its arrows: nothing gets a negative length.
        {"too short", u"VBar", 15, 10, 5, 0, {10, 0}, {10, 0}, {5, 0}},
    };
    build_form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bar = make_bar(c.length, c.bar);
        bar->set_range(0, c.max);
        bar->set_page(c.page);
        bar->set_position(c.position);
        EXPECT_EQ(span(*bar, bar->min_button()), (Span{0, 10}));
        // The far arrow is placed from the bar's end, so on the 15-pixel bar it starts at 5 and
        // overlaps the near one, which ends at 10.
        EXPECT_EQ(span(*bar, bar->max_button()), (Span{c.length - 10, 10}));
        EXPECT_EQ(span(*bar, bar->space_before()), c.before);
        EXPECT_EQ(span(*bar, bar->thumb()), c.thumb);
        EXPECT_EQ(span(*bar, bar->space_after()), c.after);
        // Across a vertical bar the thumb keeps the full thickness of 10; on a horizontal one x is
        // its length.
        EXPECT_EQ(bar->thumb().size().x, bar->vertical() ? 10 : c.thumb.length);
    }
}

TEST_F(ScrollBarTest, PositionStaysWithinRangeLessPage) {
    build_form();
    auto bar = make_bar(100);
    bar->set_range(0, 10);
    bar->set_page(4);
    bar->set_position(8);
    // The highest position is Max - Page, 10 - 4 = 6, so the requested 8 is cut back.
    EXPECT_EQ(bar->scroll_position(), 6);
    EXPECT_EQ(scrolls(), 1);

    bar->set_page(20);
    EXPECT_EQ(bar->page(), 10);
    // A page as long as the range leaves 0 as the only position, so the bar moves from 6 to 0 and
    // tells it as one scroll.
    EXPECT_EQ(bar->scroll_position(), 0);
    EXPECT_EQ(scrolls(), 1);
    bar->set_range(0, 30);
    EXPECT_EQ(bar->page(), 10) << "a clamped page stays clamped";

    // With Max below Min, Max is raised to Min: the range is empty at 7, the page shrinks to 0 and
    // the position is pulled up from 0 to 7.
    bar->set_range(7, 3);
    EXPECT_EQ(bar->max(), 7);
    EXPECT_EQ(bar->page(), 0);
    EXPECT_EQ(bar->scroll_position(), 7);
    // y 95 lies on the Down arrow (90 to 100) and y 3 on the Up arrow (0 to 10), so a step is
    // tried each way.
    form->on_pen_down({5, 95}, false);
    form->on_pen_up({5, 95}, false);
    form->on_pen_down({5, 3}, false);
    form->on_pen_up({5, 3}, false);
    EXPECT_EQ(bar->scroll_position(), 7) << "every step of an empty range stays at Min";
}

TEST_F(ScrollBarTest, HeldArrowStepsAtOnceThenFromSixTenthsEveryTenth) {
    build_form();
    auto bar = make_bar(100);
    bar->set_range(0, 10);
    bar->set_page(5);
    journal.clear();
    std::string positions;
    form->on_pen_down({5, 95}, false);
    for (int tick = 0; tick <= 10; ++tick) {
        if (tick > 0)
            advance(100);
        positions += std::to_string(bar->scroll_position());
    }
    // One digit per 100 ms: 1 from the press itself, held through 0.5 s, then 2 at 0.6 s and one
    // more each tenth up to 10 - 5 = 5, where it stays.
    EXPECT_EQ(positions, "11111123455"); // at 0, then from 0.6 s on
    EXPECT_EQ(scrolls(), 5) << "none once Max - Page is reached";
    form->on_pen_up({5, 95}, false);

    // The space before the thumb steps by a page.
    form->on_pen_down({5, 12}, false);
    // At position 5 the thumb starts at 46, so y 12 falls in the space before it, and one page of
    // 5 leads back to 0.
    form->on_pen_up({5, 12}, false);
    advance(1000);
    EXPECT_EQ(bar->scroll_position(), 0);
}

TEST_F(ScrollBarTest, DraggedThumbStaysUnderThePen) {
    build_form();
    auto bar = make_bar(100);
    bar->set_range(0, 10);
    bar->set_page(5);
    form->on_pen_down({5, 20}, false); // 10 into the thumb
    EXPECT_EQ(bar->scroll_position(), 0);
    struct Step {
        // The thumb keeps its 10-pixel grip and snaps to whole positions of 7.2 pixels each. Pen
        // 38 asks for a thumb top of 28, which is 18 / 7.2 = 2.5 steps, cut to 2, and the thumb is
        // drawn at 10 + 14 = 24. The pens at 300 and -50 stop at the ends, and the return to 20
        // shows that the grip outlasts the overshoot.
        int pen_y, position, thumb_top;
    } steps[] = {{38, 2, 24}, {56, 5, 46}, {29, 1, 17}, {300, 5, 46}, {-50, 0, 10}, {20, 0, 10}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pen_y);
        form->on_mouse_move({5, s.pen_y});
        EXPECT_EQ(bar->scroll_position(), s.position);
        EXPECT_EQ(bar->thumb().position().y, s.thumb_top);
        // Within one step of travel (72 / 10 pixels) of the pen.
        if (s.pen_y > 10 && s.pen_y < 56)
            EXPECT_LE(std::abs(bar->thumb().position().y - (s.pen_y - 10)), 8);
    }
    form->on_pen_up({5, 20}, false);
}

TEST_F(ScrollBarTest, ScrollViewShowsTheBarsTheContentNeeds) {
    skin_tools::Element& view = add(placed(u"view", {0, 0}, {100, 80}));
    view.strings = {{u"KindScroll", u"VBar"}, {u"KindHScroll", u"HBar"}};
    view.integers = {{u"ScrollWidth", 10}, {u"ScrollHeight", 6}};
    // This assignment replaces the whole list of points, so Position and Size have to be given
    // again beside the borders.
    view.points = {{u"Position", {0, 0}},
                   {u"Size", {100, 80}},
                   {u"BorderMin", {2, 2}},
                   {u"ScrollBorderMin", {1, 1}}};
    add(element(u"content"));
    build_form();
    ui::ControlScrollView scroll(form.get(), u"view", 0);
    auto content = probe(u"content");
    struct Case {
        const char* what;
        Point needed;
        // The borders leave 96 x 76. A vertical bar takes 10 + 1 + 1 = 12 off the width and a
        // horizontal one 6 + 1 + 1 = 8 off the height. Content of 200 x 70 would fit in height,
        // but its horizontal bar leaves only 68, which calls for the vertical bar too.
        Point size;
        bool vertical, horizontal;
    } cases[] = {
        {"fits", {50, 50}, {96, 76}, false, false},
        {"fits exactly", {96, 76}, {96, 76}, false, false},
        {"too high", {50, 100}, {84, 76}, true, false},
        {"too wide", {200, 50}, {96, 68}, false, true},
        {"the vertical bar's room makes it too narrow", {90, 100}, {84, 68}, true, true},
        {"the horizontal bar's room makes it too low", {200, 70}, {84, 68}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same view is laid out again for each case, so a bar shown for one has to disappear
        // when the next does not need it, as the vertical one does between "too high" and "too
        // wide".
        scroll.layout_content(*content, c.needed);
        EXPECT_EQ(content->position(), (Point{2, 2}));
        EXPECT_EQ(content->size(), c.size);
        EXPECT_EQ(scroll.vertical_bar().visible(), c.vertical);
        EXPECT_EQ(scroll.horizontal_bar().visible(), c.horizontal);
    }
    // Works from the last case, where both bars show around content of 84 x 68. The vertical bar
    // then starts at 2 + 84 + 1 = 87 and is 68 - 2 = 66 long; the horizontal one starts at 2 + 68
    // + 1 = 71 and is 84 - 2 = 82 long.
    scroll.place_bars();
    EXPECT_EQ(scroll.vertical_bar().position(), (Point{87, 3}));
    EXPECT_EQ(scroll.vertical_bar().size(), (Point{10, 66}));
    EXPECT_EQ(scroll.horizontal_bar().position(), (Point{3, 71}));
    EXPECT_EQ(scroll.horizontal_bar().size(), (Point{82, 6}));
}

} // namespace
