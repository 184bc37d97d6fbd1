// The selection model of lists: keys at the ends and without a current row, the current row
// kept right when rows are inserted or removed, and changes told and scrolled to only when the
// row really changes.
#include "tests/ui/controls/lists/list_fixture.h"

namespace {

using namespace controls_test;

// Puts a list through key presses, row insertions and removals, and direct selection, then reads
// back the current row, the highlight and the number of "changed" lines in the journal. The cases
// of a table share one list, so each first sets its own current row and then empties the journal,
// which leaves only the tested call to be counted. The row count is a plain field that a test can
// alter without telling the list.
class ListIndexModelTest : public ListFixture {
protected:
    // A list 100 x 60 with rows 20 high: three rows show.
    std::unique_ptr<TestList> make_list(int rows) {
        list_node({0, 0}, {100, 60}, 20);
        build_form();
        return std::make_unique<TestList>(form.get(), rows);
    }

    // Counting also empties the journal, so a second call sees only what was raised after the
    // first.
    int changes() { return taken("changed"); }
};

TEST_F(ListIndexModelTest, KeysMoveTheCurrentRowAndStopAtTheEnds) {
    struct Case {
        const char* what;
        int rows;
        int current; // before the key
        KeyCode key;
        bool handled;
        int after;
        int changes;
    } cases[] = {
        {"down, empty list", 0, -1, ui::KEY_DOWN, false, -1, 0},
        {"end, empty list", 0, -1, ui::KEY_END, false, -1, 0},
        {"down, no current row", 3, -1, ui::KEY_DOWN, true, 0, 1},
        {"down, last row", 3, 2, ui::KEY_DOWN, false, 2, 0},
        {"down, a stale row past the end", 3, 7, ui::KEY_DOWN, false, 7, 0},
        {"up, first row", 3, 0, ui::KEY_UP, false, 0, 0},
        {"up, no current row", 3, -1, ui::KEY_UP, true, 0, 1},
        {"page up moves one row", 3, 2, ui::KEY_PAGE_UP, true, 1, 1},
        {"page down moves one row", 3, 0, ui::KEY_PAGE_DOWN, true, 1, 1},
        {"end", 5, 1, ui::KEY_END, true, 4, 1},
        {"home", 5, 3, ui::KEY_HOME, true, 0, 1},
        {"home on the first row", 5, 0, ui::KEY_HOME, true, 0, 0},
        {"left", 5, 2, ui::KEY_LEFT, false, 2, 0},
    };
    auto list = make_list(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Eight rows make room for the highest starting row in the table, 7, which goes stale once
        // the count drops to 3.
        list->row_count = 8;
        list->set_current(c.current);
        list->row_count = c.rows; // without insert or remove: the row is not checked again
        list->set_highlight(0, 1);
        journal.clear();
        EXPECT_EQ(list->on_key_down(c.key), c.handled);
        EXPECT_EQ(list->current_row(), c.after);
        EXPECT_EQ(changes(), c.changes);
        // Home on row 0 counts as handled, so the highlight goes even though no change is told.
        EXPECT_EQ(list->highlight_row(), c.handled ? -1 : 1) << "a handled key clears it";
    }
}

TEST_F(ListIndexModelTest, InsertAndRemoveKeepTheCurrentRowOnItsItem) {
    struct Case {
        bool insert;
        // Removing (1, 3) takes out rows 2 to 4, so current row 5 becomes 2; removing (2, 3) takes
        // out rows 3 to 5, the current one among them, and leaves -1. Position -1 inserts before
        // row 0.
        int position; // the block follows this row
        int count;
        int current;
        int after;
    } cases[] = {
        {true, 2, 3, 5, 8},   {true, 5, 3, 5, 5},   {true, -1, 1, 0, 1}, {false, 1, 3, 5, 2},
        {false, 2, 3, 5, -1}, {false, 4, 1, 5, -1}, {false, 5, 3, 5, 5}, {false, 0, 1, -1, -1},
    };
    auto list = make_list(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.insert ? "insert " : "remove ") + std::to_string(c.position) +
                     "," + std::to_string(c.count) + " at " + std::to_string(c.current));
        list->set_current(c.current);
        journal.clear();
        if (c.insert)
            list->on_rows_inserted(c.position, c.count);
        else
            list->on_rows_removed(c.position, c.count);
        EXPECT_EQ(list->current_row(), c.after);
        // A shifted row number is told as a change even when the item under it is the same.
        EXPECT_EQ(changes(), c.after == c.current ? 0 : 1);
    }
}

TEST_F(ListIndexModelTest, OnlyARealChangeIsToldAndOnlyARowIsScrolledTo) {
    auto list = make_list(10);
    ui::ControlScrollBar& bar = list->vertical_bar();
    list->set_current(5);
    EXPECT_EQ(changes(), 1);
    // 60 pixels hold three rows of 20, so rows 3, 4 and 5 are the least scrolling that shows row
    // 5.
    EXPECT_EQ(bar.scroll_position(), 3) << "row 5 shows as the last of three";

    bar.set_position(0);
    journal.clear();
    list->set_current(5);
    EXPECT_EQ(changes(), 0);
    EXPECT_EQ(bar.scroll_position(), 0) << "the same row again does not scroll";

    list->set_current(-1);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(bar.scroll_position(), 0);
    EXPECT_EQ(list->current_cell(), (ui::GridCell{-1, -1}));
}

} // namespace
