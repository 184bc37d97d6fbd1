#pragma once
// The selection half of a list's painter: which row is current and which cell the pen is over.
// It selects rows on pen input, moves the current row with the arrow, page and Home/End keys and
// keeps it right when rows are inserted or removed. The concrete list gives the counts; the grid
// list hears the changes and scrolls.
//
// The current row is -1 or was a row when it was set: a change of the row count without
// on_rows_inserted / on_rows_removed leaves it as it is, so a list checks it against its rows
// before it indexes its data with it.
#include "ui/controls/lists/control_grid.h"

namespace ui {

class ListHighlightModel : public virtual ControlGrid::Painter {
public:
    // Stores the cell under the pen; a change is told with on_highlight_changed.
    void set_highlight(int column, int row) override;
    int highlight_column() override { return highlight_column_; }
    int highlight_row() override { return highlight_row_; }

private:
    int highlight_row_ = -1;
    int highlight_column_ = -1;
};

class ListIndexModel : public ListHighlightModel {
public:
    bool is_current(int column, int row) override { return row == current_row_; }
    // A pen down, drag or hold on a row selects it; below the last row nothing changes.
    void on_cell_pen_down(int column, int row, Point offset, Point point,
                          ControlGrid& grid) override;
    void on_cell_drag(int column, int row, Point offset, Point point, ControlGrid& grid) override;
    void on_cell_pen_up(int column, int row, Point offset, Point point,
                        ControlGrid& grid) override {}
    void on_cell_hold(int column, int row, ControlGrid& grid) override;
    void on_cell_hold_up(int column, int row, ControlGrid& grid) override {}
    void on_rows_inserted(int position, int count) override;
    void on_rows_removed(int position, int count) override;
    bool is_highlighted(int column, int row) override { return row == highlight_row(); }
    GridCell current_cell() override { return {-1, current_row_}; }
    // Up, Down, PageUp, PageDown (one row each), Home and End. At either end the arrow is not
    // handled, so the container can move the focus on.
    bool on_key(KeyCode key, ControlGridList& list) override;

    // Selects a row (-1 clears): a change is told and, for a row of the list, scrolled to.
    void set_current(int row);
    int current_row() const { return current_row_; }

private:
    void select_if_row(int row);

    int current_row_ = -1;
};

} // namespace ui
