/*
 * Maps pen points to zones, rows and columns and paints the cells in view, asking the owner for
 * geometry and scroll position each time instead of keeping copies. Painting and hit testing both
 * rely on the owner's column offsets, which must be laid out beforehand and hold one entry more
 * than there are columns. A press stores its zone in press_zone_, which routes the drags and the
 * release that follow; holds run beside it on their own flag, holding_.
 */
#include "ui/controls/lists/control_grid.h"

#include "foundation/log.h"
#include "ui/controls/lists/control_grid_list.h"

#include <algorithm>

namespace ui {

ControlGrid::ControlGrid(ControlGridList& owner, ControlContainer* parent)
    : Control(parent, u"", 2), owner_(owner) {}

ControlGrid::~ControlGrid() = default;

// ---- geometry ----

ControlGrid::Zone ControlGrid::zone_at(Point point) const {
    // Only y is tested: a point beside the grid still gets a zone, and column_at decides about the
    // column.
    const int ry = point.y - position_.y;
    if (ry < 0)
        return ZONE_NONE;
    if (ry < owner_.header_height())
        return ZONE_HEADER;
    return ry < size_.y ? ZONE_ROWS : ZONE_NONE;
}

int ControlGrid::column_at(Point point, Point& offset) const {
    const int rx = point.x - position_.x;
    if (rx < 0)
        return -1;
    const int cx = rx + owner_.horizontal_offset();
    const std::vector<int>& offsets = owner_.column_offsets();
    // A column includes its left edge but not its right one, so a column of width 0 is never hit.
    // With offsets 0, 80, 200, a scroll of 100 and rx 30, cx is 130: column 1, offset 50.
    for (std::size_t c = 0; c + 1 < offsets.size(); ++c)
        if (offsets[c] <= cx && cx < offsets[c + 1]) {
            offset.x = cx - offsets[c];
            return int(c);
        }
    return -1;
}

int ControlGrid::row_at(Point point, Point& offset) const {
    const int count = owner_.painter().rows();
    const int rh = owner_.row_height(0);
    // Rows without height lie under no point.
    if (rh <= 0)
        return count;
    const int hh = owner_.header_height();
    const int first = owner_.first_row();
    const int ry = point.y - position_.y;
    // With a header of 20, rows of 40, first row 5 and ry 130, r is 5 + 110 / 40 = 7 and offset.y
    // is 130 - 20 - 80 = 30. A point over the header counts as the first visible row, with a
    // negative offset.
    int r = ry < hh ? first : first + (ry - hh) / rh;
    // The row under the grid's last pixel, so a drag below the grid stays on a row in view;
    // offset.y can then exceed the row height.
    const int last = first + (size_.y - hh - 1) / rh;
    r = std::min(r, std::max(last, 0));
    if (r >= count)
        return count;
    offset.y = ry - hh - (r - first) * rh;
    return r;
}

GridCellEvent ControlGrid::cell_at(Point point, bool double_tap) const {
    GridCellEvent cell;
    cell.column = column_at(point, cell.offset);
    cell.row = row_at(point, cell.offset);
    cell.point = point;
    cell.double_tap = double_tap;
    return cell;
}

GridHeaderEvent ControlGrid::header_at(Point point, bool double_tap) const {
    GridHeaderEvent header;
    header.column = column_at(point, header.offset);
    header.offset.y = point.y - position_.y;
    header.point = point;
    header.double_tap = double_tap;
    return header;
}

// ---- painting ----

void ControlGrid::paint(Canvas& canvas, Point, Point) {
    canvas.push_clip(position_, size_);
    Painter& painter = owner_.painter();
    const int rows = painter.rows();
    const int columns = painter.columns();
    const int hh = owner_.header_height();
    const int rh = owner_.row_height(0);
    const std::vector<int>& offsets = owner_.column_offsets();
    // The loops below read offsets[c + 1], which would lie past the end after a column was added
    // without a refresh.
    if (int(offsets.size()) != columns + 1) {
        const std::u16string message = u"Number of items in grid " + owner_.name() +
                                       u" had changed, but no refresh was called";
        os::gluck(u"ControlGrid::Painter::paint", message.c_str());
    }
    const int scroll = owner_.horizontal_offset();
    for (int c = 0; c < columns; ++c)
        owner_.paint_header_cell(c, canvas, {position_.x + offsets[c] - scroll, position_.y},
                                 {offsets[c + 1] - offsets[c], hh});
    // Rows without height are never painted: they would never end.
    for (int row = owner_.first_row(), ry = hh; rh > 0 && row < rows && ry < size_.y;
         ++row, ry += rh)
        for (int c = 0; c < columns; ++c)
            owner_.paint_cell(c, row, canvas, {position_.x + offsets[c] - scroll, position_.y + ry},
                              {offsets[c + 1] - offsets[c], rh}, painter.is_current(c, row),
                              painter.is_highlighted(c, row));
    canvas.pop_clip();
}

// ---- the pen ----

void ControlGrid::on_pen_move(Point point) {
    const GridCellEvent cell = cell_at(point, false);
    Painter& painter = owner_.painter();
    if (zone_at(point) == ZONE_ROWS)
        painter.set_highlight(cell.column, cell.row);
    else
        painter.set_highlight(-1, -1);
    // The zone of the press decides, not the zone under the pen now, so a drag that leaves the
    // rows goes on being told.
    if (press_zone_ == ZONE_ROWS)
        painter.on_cell_drag(cell.column, cell.row, cell.offset, point, *this);
}

void ControlGrid::on_pen_leave(Control*) {
    owner_.painter().set_highlight(-1, -1);
}

void ControlGrid::on_pen_down(Point point, bool double_tap) {
    press_zone_ = zone_at(point);
    if (press_zone_ != ZONE_ROWS)
        return;
    const GridCellEvent cell = cell_at(point, double_tap);
    owner_.painter().on_cell_pen_down(cell.column, cell.row, cell.offset, point, *this);
}

void ControlGrid::on_pen_up(Point point, bool double_tap) {
    const Zone pressed = press_zone_;
    press_zone_ = ZONE_NONE;
    const Zone released = zone_at(point);
    if (pressed == ZONE_HEADER && released == ZONE_HEADER) {
        owner_.on_header_click(header_at(point, double_tap));
    } else if (pressed == ZONE_ROWS) {
        const GridCellEvent cell = cell_at(point, double_tap);
        // The painter hears of the release wherever it falls, so a press it was told of gets its
        // end. A row click also needs the release in the rows, though not on the pressed cell.
        owner_.painter().on_cell_pen_up(cell.column, cell.row, cell.offset, point, *this);
        if (released == ZONE_ROWS)
            owner_.on_row_click(cell);
    }
}

void ControlGrid::on_hold_down(Point point, bool) {
    if (zone_at(point) != ZONE_ROWS)
        return;
    holding_ = true;
    const GridCellEvent cell = cell_at(point, false);
    owner_.painter().on_cell_hold(cell.column, cell.row, *this);
}

void ControlGrid::on_hold_up(Point point, bool flag) {
    // A hold that did not begin on the rows was never told to the painter, so its end is not told
    // either.
    if (!holding_)
        return;
    holding_ = false;
    const GridCellEvent cell = cell_at(point, flag);
    owner_.painter().on_cell_hold_up(cell.column, cell.row, *this);
    switch (zone_at(point)) {
    case ZONE_HEADER:
        owner_.on_header_hold(header_at(point, flag));
        break;
    case ZONE_ROWS:
        owner_.on_row_hold(cell);
        break;
    case ZONE_NONE:
        break;
    }
}

} // namespace ui
