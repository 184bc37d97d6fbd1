/*
 * Pen, key and row-count events all become changes of one current row, and each of them goes
 * through set_current. That method ignores a repeat, stores the row, tells the change and then
 * scrolls. The pen highlight is kept apart from the selection and has its own change call.
 */
#include "ui/controls/lists/list_index_model.h"

namespace ui {

void ListHighlightModel::set_highlight(int column, int row) {
    if (column == highlight_column_ && row == highlight_row_)
        return;
    highlight_column_ = column;
    highlight_row_ = row;
    on_highlight_changed();
}

void ListIndexModel::select_if_row(int row) {
    if (row >= 0 && row < rows())
        set_current(row);
}

void ListIndexModel::on_cell_pen_down(int, int row, Point, Point, ControlGrid&) {
    select_if_row(row);
}

void ListIndexModel::on_cell_drag(int, int row, Point, Point, ControlGrid&) {
    select_if_row(row);
}

void ListIndexModel::on_cell_hold(int, int row, ControlGrid&) {
    select_if_row(row);
}

// position is the row before the block, here and in on_rows_removed. With position 2 and count 3,
// removal takes rows 3 to 5: current row 6 becomes 3, 4 becomes -1 and 2 stays.
void ListIndexModel::on_rows_inserted(int position, int count) {
    if (current_row_ > position)
        set_current(current_row_ + count);
}

void ListIndexModel::on_rows_removed(int position, int count) {
    if (current_row_ > position + count)
        set_current(current_row_ - count);
    else if (current_row_ > position)
        set_current(-1); // the current row went with the block
}

void ListIndexModel::set_current(int row) {
    if (row == current_row_)
        return;
    // Stored before it is told, so a handler that sets the same row again ends at the check above.
    current_row_ = row;
    on_current_changed(row);
    if (row >= 0 && row < rows())
        ensure_row_visible(row);
}

bool ListIndexModel::on_key(KeyCode key, ControlGridList&) {
    const int count = rows();
    if (count == 0)
        return false;
    int row = 0;
    switch (key) {
    case KEY_UP:
    case KEY_PAGE_UP:
        if (current_row_ == 0)
            return false;
        // With no current row, both directions start at row 0.
        row = current_row_ < 0 ? 0 : current_row_ - 1;
        break;
    case KEY_DOWN:
    case KEY_PAGE_DOWN:
        if (current_row_ >= count - 1)
            return false;
        row = current_row_ < 0 ? 0 : current_row_ + 1;
        break;
    case KEY_HOME:
        row = 0;
        break;
    case KEY_END:
        row = count - 1;
        break;
    default:
        return false;
    }
    set_current(row);
    // Row -1 matches no row, so the pen highlight goes away once the keys take over.
    set_highlight(0, -1);
    // set_current does nothing for an unchanged row, so this call is what brings row 0 back into
    // view when Home is pressed on it after scrolling away.
    ensure_row_visible(current_row_);
    return true;
}

} // namespace ui
