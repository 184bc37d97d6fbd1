// The grid: zone, column and row under a point (scrolled sideways, with and without a header),
// rows without height, and what the pen's taps, moves and holds select, highlight and raise.
#include "foundation/log.h"
#include "tests/ui/controls/lists/list_fixture.h"

namespace {

using namespace controls_test;
using ui::ControlGrid;

// With no header and rows 20 high, three rows begin at the form's y 10, 30 and 50 and end at 70;
// the grid runs on to 100 and the horizontal bar to 110. The tests pick their points from these
// ranges.
class GridTest : public ListFixture {
protected:
    // Two columns 50 wide in a list 60 x 100 at (10, 10): the horizontal bar takes the bottom 10
    // pixels and the grid is 60 x 90.
    std::unique_ptr<TestList> make_list(int rows, int item_height = 20) {
        // The node has to be in the skin before the form is built from it. The columns make 100
        // pixels against a list 60 wide, which brings up the horizontal bar.
        list_node({10, 10}, {60, 100}, item_height);
        build_form();
        auto list = std::make_unique<TestList>(form.get(), rows, std::vector<int>{50, 50});
        form->set_active(true);
        return list;
    }
};

TEST_F(GridTest, ZoneColumnAndRowAtAPointFollowTheScrollOffsetAndTheHeader) {
    // In these cases the zone goes by height alone: x 9 is left of the grid, yet the zone is still
    // the rows and just the column is -1. Above the rows the row stays 0 with a negative offset: y
    // 15 under a header of 10 gives 5 - 10 = -5.
    struct Case {
        int header;
        Point point; // the form's
        ControlGrid::Zone zone;
        int column, row;
        Point offset;
    } cases[] = {
        {0, {35, 15}, ControlGrid::ZONE_ROWS, 1, 0, {5, 5}}, // 25 in: 55 with the offset of 30
        {0, {10, 15}, ControlGrid::ZONE_ROWS, 0, 0, {30, 5}},
        {0, {69, 55}, ControlGrid::ZONE_ROWS, 1, 2, {39, 5}},
        {0, {9, 15}, ControlGrid::ZONE_ROWS, -1, 0, {0, 5}},
        {0, {35, 75}, ControlGrid::ZONE_ROWS, 1, 3, {5, 0}}, // below the last row: the count
        {0, {35, 105}, ControlGrid::ZONE_NONE, 1, 3, {5, 0}},
        {0, {35, 9}, ControlGrid::ZONE_NONE, 1, 0, {5, -1}},
        {10, {35, 15}, ControlGrid::ZONE_HEADER, 1, 0, {5, -5}},
        {10, {35, 25}, ControlGrid::ZONE_ROWS, 1, 0, {5, 5}},
        {10, {35, 65}, ControlGrid::ZONE_ROWS, 1, 2, {5, 5}},
    };
    auto list = make_list(3);
    list->horizontal_bar().set_position(30);
    ASSERT_EQ(list->grid().size(), (Point{60, 90}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.header) + ": " + std::to_string(c.point.x) + "," +
                     std::to_string(c.point.y));
        list->header = c.header;
        const ControlGrid& grid = list->grid();
        Point offset;
        EXPECT_EQ(grid.zone_at(c.point), c.zone);
        // Both calls fill the same offset, column_at its x and row_at its y. For (69, 55), 59 in
        // plus 30 scrolled is 89, so column 1 and 39; 45 down is row 2 and 5.
        EXPECT_EQ(grid.column_at(c.point, offset), c.column);
        EXPECT_EQ(grid.row_at(c.point, offset), c.row);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(GridTest, TapsSelectRowsAndRaiseRowClicksEvenBelowTheLastRow) {
    auto list = make_list(3);
    form->on_pen_down({20, 35}, false);
    EXPECT_EQ(list->current_row(), 1) << "selected at the press";
    form->on_mouse_move({20, 55});
    EXPECT_EQ(list->current_row(), 2) << "and while dragged";
    form->on_pen_up({20, 55}, true);
    ASSERT_EQ(list->clicks.size(), 1u);
    EXPECT_EQ(list->clicks[0].row, 2);
    EXPECT_EQ(list->clicks[0].column, 0);
    EXPECT_EQ(list->clicks[0].offset, (Point{10, 5}));
    EXPECT_EQ(list->clicks[0].point, (Point{20, 55}));
    // The press passed false and the release true, so the click takes its flag from the release.
    EXPECT_TRUE(list->clicks[0].double_tap);
    // Drops the changes recorded so far, so that the search below finds just what the next tap
    // adds.
    journal.clear();

    // Below the last row: the click tells the row count and nothing is selected.
    form->on_pen_down({20, 85}, false);
    form->on_pen_up({20, 85}, false);
    ASSERT_EQ(list->clicks.size(), 2u);
    EXPECT_EQ(list->clicks[1].row, 3);
    EXPECT_EQ(list->current_row(), 2);
    EXPECT_EQ(journal.take().find("changed lst"), std::string::npos);

    // Released outside the rows (on the horizontal bar): no click.
    form->on_pen_down({20, 15}, false);
    form->on_pen_up({20, 105}, false);
    EXPECT_EQ(list->clicks.size(), 2u);
    // The press had already selected row 0, and a release without a click doesn't take that back.
    EXPECT_EQ(list->current_row(), 0);
}

TEST_F(GridTest, PressInTheHeaderRaisesNoRowClickAndMovesOutOfTheRowsClearTheHighlight) {
    auto list = make_list(3);
    list->header = 10;
    // The header pushes the rows down by 10: y 45 is 35 into the grid and 25 into the rows, so row
    // 1.
    form->on_mouse_move({20, 45});
    EXPECT_EQ(list->highlight_row(), 1);
    EXPECT_EQ(list->highlight_column(), 0);
    form->on_mouse_move({20, 15});
    EXPECT_EQ(list->highlight_row(), -1) << "over the header";
    // Highlights row 0 again, or the move off the grid would have nothing to clear.
    form->on_mouse_move({20, 35});
    form->on_mouse_move({200, 200});
    EXPECT_EQ(list->highlight_row(), -1) << "off the grid";

    // Pressed in the header and released over row 0: the release neither clicks nor selects.
    form->on_pen_down({20, 15}, false);
    form->on_pen_up({20, 35}, false);
    EXPECT_TRUE(list->clicks.empty());
    EXPECT_EQ(list->current_row(), -1);
}

TEST_F(GridTest, HoldSelectsItsRowAndRaisesARowHoldOnlyWhenReleasedOnTheRows) {
    auto list = make_list(3);
    form->on_hold_down({20, 35}, false);
    EXPECT_EQ(list->current_row(), 1);
    form->on_hold_up({20, 35}, false);
    ASSERT_EQ(list->holds.size(), 1u);
    EXPECT_EQ(list->holds[0].row, 1);

    // The row is selected when the hold starts, so row 2 becomes current although the release on
    // the horizontal bar raises no hold.
    form->on_hold_down({20, 55}, false);
    form->on_hold_up({20, 105}, false);
    EXPECT_EQ(list->holds.size(), 1u) << "released outside both zones";
    EXPECT_EQ(list->current_row(), 2);

    // Below the last row the hold selects nothing.
    form->on_hold_down({20, 85}, false);
    form->on_hold_up({20, 85}, false);
    ASSERT_EQ(list->holds.size(), 2u);
    EXPECT_EQ(list->holds[1].row, 3);
    EXPECT_EQ(list->current_row(), 2);
}

TEST_F(GridTest, RowsWithoutHeightLieUnderNoPointAndAreNeverPainted) {
    auto list = make_list(3, 0);
    Point offset;
    // No row of height 0 can hold a point, so the answer is the row count, 3, as it is below the
    // last row.
    EXPECT_EQ(list->grid().row_at({20, 15}, offset), 3);
    form->on_pen_down({20, 15}, false);
    form->on_pen_up({20, 15}, false);
    ASSERT_EQ(list->clicks.size(), 1u);
    EXPECT_EQ(list->clicks[0].row, 3);
    EXPECT_EQ(list->current_row(), -1);

    paint_test::BackBuffer buffer(100, 120);
    buffer.fill(paint_test::kBlack);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {100, 120});
    list->paint(canvas, {0, 0}, {100, 120}); // ends, with nothing drawn
    EXPECT_EQ(buffer.at(20, 15), paint_test::kBlack);
}

TEST_F(GridTest, PaintingAfterAColumnCountChangeWithoutRefreshEndsTheProgram) {
    auto list = make_list(3);
    list->widths.push_back(10);
    paint_test::BackBuffer buffer(100, 120);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {100, 120});
    // EXPECT_EXIT paints in a child process, so the exit ends that one and the list here can still
    // be refreshed. If the last paint exited too, it would take the whole test program with it.
    EXPECT_EXIT(list->paint(canvas, {0, 0}, {100, 120}),
                testing::ExitedWithCode(os::kGluckExitCode), "");
    list->refresh();
    list->paint(canvas, {0, 0}, {100, 120});
}

} // namespace
