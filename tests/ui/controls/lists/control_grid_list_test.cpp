// The grid list: column widths fixed and shared, the bars' ranges, scrolling rows and columns
// into view, Enter held as a hold on the current row, and the cells and backgrounds it paints.
#include "tests/ui/controls/lists/list_fixture.h"

namespace {

using namespace controls_test;
using paint_test::BackBuffer;

class GridListTest : public ListFixture {};

TEST_F(GridListTest, FixedColumnsKeepTheirWidthAndSharedOnesSplitWhatIsLeft) {
    struct Case {
        const char* what;
        std::vector<int> widths;
        int width; // of the list, and of the grid while no row needs the vertical bar
        std::vector<int> offsets;
        bool horizontal_bar;
    } cases[] = {
        {"shares around a fixed column", {-1, 100, -1}, 300, {0, 100, 200, 300}, false},
        {"no room left to share", {-1, 100, -1}, 80, {0, 0, 100, 100}, true},
        {"a double share", {-2, -1}, 90, {0, 60, 90}, false},
        {"the last share takes the rest", {-1, -1, -1}, 100, {0, 33, 66, 100}, false},
        {"fixed only", {30, 40}, 100, {0, 30, 70}, false},
    };
    int i = 0;
    for (const Case& c : cases)
        add(placed(u"n" + std::u16string(1, char16_t(u'a' + i++)), {0, 0}, {c.width, 100}));
    list_node({0, 0}, {100, 100}, 20);
    build_form();
    TestList list(form.get(), 1);
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.widths = c.widths;
        list.set_rect({0, 0}, {c.width, 100});
        EXPECT_EQ(list.column_offsets(), c.offsets);
        EXPECT_EQ(list.horizontal_bar().visible(), c.horizontal_bar);
        EXPECT_FALSE(list.vertical_bar().visible());
        if (c.horizontal_bar) {
            EXPECT_EQ(list.horizontal_bar().max(), c.offsets.back());
            EXPECT_EQ(list.horizontal_bar().page(), c.width);
        }
    }
}

TEST_F(GridListTest, CurrentRowScrollsIntoViewByWholeRows) {
    // ItemHeight 40 in a grid 130 high: three whole rows.
    list_node({0, 0}, {100, 130}, 40);
    build_form();
    TestList list(form.get(), 10);
    ui::ControlScrollBar& bar = list.vertical_bar();
    EXPECT_TRUE(bar.visible());
    EXPECT_EQ(list.grid().size(), (Point{90, 130}));
    EXPECT_EQ(bar.max(), 10);
    EXPECT_EQ(bar.page(), 3);
    list.set_current(5);
    EXPECT_EQ(bar.scroll_position(), 3);
    list.set_current(1);
    EXPECT_EQ(bar.scroll_position(), 1);
    list.set_current(2);
    EXPECT_EQ(bar.scroll_position(), 1);
    EXPECT_EQ(list.cell_position(0, 2), (Point{0, 40}));

    // A key moves the row and the ranges follow the rows there are now.
    list.row_count = 4;
    EXPECT_TRUE(list.on_key_down(ui::KEY_DOWN));
    EXPECT_EQ(list.current_row(), 3);
    EXPECT_EQ(bar.max(), 4);
    EXPECT_EQ(bar.scroll_position(), 1);
}

TEST_F(GridListTest, EveryRowScrollsIntoViewTheOneJustBelowThePageToo) {
    // Three whole rows a page.
    list_node({0, 0}, {100, 130}, 40);
    build_form();
    TestList list(form.get(), 10);
    ui::ControlScrollBar& bar = list.vertical_bar();
    ASSERT_EQ(bar.page(), 3);
    const std::pair<int, int> steps[] = {{2, 0}, {3, 1}, {0, 0}, {3, 1}, {4, 2},
                                         {1, 1}, {9, 7}, {6, 6}, {5, 5}};
    for (auto [row, position] : steps) {
        SCOPED_TRACE(row);
        list.ensure_row_visible(row);
        EXPECT_EQ(bar.scroll_position(), position);
    }
}

TEST_F(GridListTest, EveryColumnScrollsIntoViewTheLastOneToo) {
    // Three columns 50 wide in a grid 80 wide.
    list_node({0, 0}, {80, 100}, 20);
    build_form();
    TestList list(form.get(), 2, {50, 50, 50});
    ui::ControlScrollBar& bar = list.horizontal_bar();
    ASSERT_EQ(list.grid().size().x, 80);
    const std::pair<int, int> steps[] = {{2, 70},  {0, 0},  {1, 20}, {3, 20},
                                         {-1, 20}, {2, 70}, {1, 50}};
    for (auto [column, position] : steps) {
        SCOPED_TRACE(column);
        list.ensure_column_visible(column);
        EXPECT_EQ(bar.scroll_position(), position);
    }
}

TEST_F(GridListTest, EnterHeldHalfASecondHoldsTheCurrentRowAndTheContextKeyAtOnce) {
    list_node({10, 10}, {100, 130}, 40);
    build_form();
    TestList list(form.get(), 10);
    list.set_current(5); // the last of rows 3, 4 and 5 shown

    EXPECT_FALSE(list.on_key_down(ui::KEY_ENTER)) << "the form's own Enter still runs";
    advance(400);
    EXPECT_FALSE(list.on_key_down(ui::KEY_ENTER)) << "a repeat keeps the first start";
    EXPECT_FALSE(list.on_key_up(ui::KEY_ENTER));
    advance(1000);
    EXPECT_TRUE(list.holds.empty()) << "released early";

    list.on_key_down(ui::KEY_ENTER);
    advance(499);
    EXPECT_TRUE(list.holds.empty());
    advance(1);
    ASSERT_EQ(list.holds.size(), 1u);
    // A fifth into the grid (90 wide), half a row below the current row's top.
    EXPECT_EQ(list.holds[0].column, -1);
    EXPECT_EQ(list.holds[0].row, 5);
    EXPECT_EQ(list.holds[0].point, (Point{10 + 18, 10 + 80 + 20}));
    EXPECT_EQ(list.holds[0].offset, (Point{0, 20}));
    EXPECT_FALSE(list.holds[0].double_tap);
    list.on_key_up(ui::KEY_ENTER);

    // Without a current row the hold is for row -1, a fifth down the grid.
    list.set_current(-1);
    EXPECT_TRUE(list.on_key_down(ui::KEY_CONTEXT_MENU));
    ASSERT_EQ(list.holds.size(), 2u);
    EXPECT_EQ(list.holds[1].row, -1);
    EXPECT_EQ(list.holds[1].point, (Point{10 + 18, 10 + 26 + 20}));
}

TEST_F(GridListTest, PaintsStateBackgroundItemStylesAndClipsAPartlyShownRow) {
    source.pictures.push_back(u"black");
    root.write_picture("\\skins\\default\\black.bmp", {"."});
    // 10 x 9 with a border of 1 and room for a vertical bar 2 wide that shows nothing: the grid
    // is 6 x 7, so its third row shows one line of three.
    skin_tools::Element& node = list_node({0, 0}, {10, 9}, 3);
    node.strings = {};
    node.integers = {{u"ItemHeight", 3}, {u"ScrollWidth", 2}};
    node.points.push_back({u"BorderMin", {1, 1}});
    node.pictures = {stretched(u"Normal", u"white"),
                     stretched(u"Highlighted", u"cyan"),
                     stretched(u"Disabled", u"magenta"),
                     stretched(u"ItemNormal", u"blue"),
                     stretched(u"ItemSelection", u"red"),
                     stretched(u"ItemHighlight", u"green"),
                     stretched(u"ItemSelectionHighlight", u"yellow")};
    build_form();
    TestList list(form.get(), 4);
    auto painted = [&] {
        BackBuffer buffer(10, 9);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, {10, 9});
        form->paint(canvas, {0, 0}, {10, 9});
        return buffer.picture();
    };
    list.set_current(1);
    EXPECT_EQ(painted(), (std::vector<std::string>{"WWWWWWWWWW", "WBBBBBBWWW", "WBBBBBBWWW",
                                                   "WBBBBBBWWW", "WRRRRRRWWW", "WRRRRRRWWW",
                                                   "WRRRRRRWWW", "WBBBBBBWWW", "WWWWWWWWWW"}));

    // The pen over the third row: the list is highlighted and so is the row.
    form->on_mouse_move({3, 7});
    list.vertical_bar().set_position(1);
    list.set_current(2);
    EXPECT_EQ(list.highlight_row(), 2);
    EXPECT_EQ(painted(), (std::vector<std::string>{"CCCCCCCCCC", "CBBBBBBCCC", "CBBBBBBCCC",
                                                   "CBBBBBBCCC", "CYYYYYYCCC", "CYYYYYYCCC",
                                                   "CYYYYYYCCC", "CBBBBBBCCC", "CCCCCCCCCC"}));
    form->on_mouse_move({3, 2});
    EXPECT_EQ(painted()[1], "CGGGGGGCCC") << "the first row shown is highlighted now";
    EXPECT_EQ(painted()[4], "CRRRRRRCCC");

    list.set_enabled(false);
    EXPECT_EQ(painted()[0], "MMMMMMMMMM");
}

} // namespace
