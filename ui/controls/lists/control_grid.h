#pragma once
// The cell area of every list: a band of header cells over rows x columns of cells. It holds no
// data: its owner, the grid list, gives the geometry, the scroll state and the painting, and its
// painter the counts, the selection and the highlight. Pen actions on cells go to the painter,
// taps and holds on rows and on the header to the owner.
#include "ui/controls/control.h"
#include "ui/controls/lists/grid_events.h"

namespace ui {

class ControlGridList;

class ControlGrid : public Control {
public:
    // What ties the grid, its list, the selection model and the concrete list together; one
    // object shared by all of them (a virtual base).
    class Painter {
    public:
        virtual ~Painter() = default;
        virtual int rows() = 0;
        virtual int columns() = 0;
        virtual bool is_current(int column, int row) = 0;
        virtual void on_cell_pen_down(int column, int row, Point offset, Point point,
                                      ControlGrid& grid) = 0;
        virtual void on_cell_drag(int column, int row, Point offset, Point point,
                                  ControlGrid& grid) = 0;
        virtual void on_cell_pen_up(int column, int row, Point offset, Point point,
                                    ControlGrid& grid) = 0;
        virtual void on_cell_hold(int column, int row, ControlGrid& grid) = 0;
        virtual void on_cell_hold_up(int column, int row, ControlGrid& grid) = 0;
        // Rows position+1 .. position+count were inserted or removed.
        virtual void on_rows_inserted(int position, int count) {}
        virtual void on_rows_removed(int position, int count) {}
        virtual void set_highlight(int column, int row) = 0;
        virtual bool is_highlighted(int column, int row) = 0;
        virtual int highlight_column() = 0;
        virtual int highlight_row() = 0;
        virtual GridCell current_cell() = 0;
        virtual bool on_key(KeyCode key, ControlGridList& list) = 0;
        virtual void on_current_changed(int row) = 0;
        virtual void on_highlight_changed() = 0;
        virtual void ensure_column_visible(int column) = 0;
        virtual void ensure_row_visible(int row) = 0;
    };

    // Where a point of the grid lies.
    enum Zone : int { ZONE_HEADER = 0, ZONE_ROWS = 1, ZONE_NONE = 2 };

    // A grid without a skin node in the owner's container.
    ControlGrid(ControlGridList& owner, ControlContainer* parent);
    ~ControlGrid() override;

    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    void on_pen_move(Point point) override;
    void on_pen_leave(Control* next) override;
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool flag) override;
    void on_hold_up(Point point, bool flag) override;

    Zone zone_at(Point point) const;
    // The column under the point and the offset within it; -1 outside every column.
    int column_at(Point point, Point& offset) const;
    // The row under the point and the offset within it. Below the last row (or when the rows
    // have no height) the row count, which no selection accepts.
    int row_at(Point point, Point& offset) const;

    ControlGridList& owner() const { return owner_; }

private:
    // The cell under the point: column, row and the offset within the cell.
    GridCellEvent cell_at(Point point, bool double_tap) const;
    GridHeaderEvent header_at(Point point, bool double_tap) const;

    ControlGridList& owner_;
    Zone press_zone_ = ZONE_NONE;
    bool holding_ = false;
};

} // namespace ui
