/*
 * Lays out a grid inside a scroll view and translates between cells, pixels and bar positions.
 * set_rect turns the column widths into the cumulative column_offsets_ and sets the bars from
 * them; painting, hit testing and the cell rectangles then combine those offsets with the bars'
 * positions. Taps and holds come in from the grid and leave as events with the list as sender.
 * Keys other than Enter and the context-menu key are offered to the painter, and a handled one
 * lays the list out again.
 */
#include "ui/controls/lists/control_grid_list.h"

#include <algorithm>

namespace ui {

// How long Enter must be held to hold the current row.
constexpr double kEnterHoldSeconds = 0.5;

// The grid receives a list that is still under construction and only stores the reference. Counts
// and cell painting belong to the concrete list and cannot be asked for yet, so no layout happens
// here.
ControlGridList::ControlGridList(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlScrollView(parent, name, kind), grid_(*this, container()) {
    read_list_properties();
}

ControlGridList::~ControlGridList() = default;

VisualStyle ControlGridList::read_style(const std::u16string& property,
                                        const VisualStyle& fallback) const {
    VisualStyle style;
    style.picture = get_picture(property, fallback.picture);
    style.font = get_font(property, fallback.font);
    style.colour = get_color(property, fallback.colour);
    return style;
}

void ControlGridList::read_list_properties() {
    item_height_ = get_scaled_int(u"ItemHeight", 40);
    item_border_min_ = get_point(u"BorderMin", Point{});
    item_border_max_ = get_point(u"BorderMax", item_border_min_);
    // Earlier styles are the fallbacks of later ones, so the order matters: a skin that gives only
    // ItemNormal and ItemSelection shows a highlighted selected item as ItemSelection.
    item_normal_ = read_style(u"ItemNormal", VisualStyle{});
    item_selection_ = read_style(u"ItemSelection", item_normal_);
    item_highlight_ = read_style(u"ItemHighlight", item_normal_);
    item_selection_highlight_ = read_style(u"ItemSelectionHighlight", item_selection_);
    header_normal_ = read_style(u"HeaderNormal", item_normal_);
    normal_ = get_picture(u"Normal", PictureRef());
    highlighted_ = get_picture(u"Highlighted", normal_);
    disabled_ = get_picture(u"Disabled", normal_);
}

void ControlGridList::read_properties() {
    ControlScrollView::read_properties();
    read_list_properties();
}

const VisualStyle& ControlGridList::item_style(bool selected, bool highlighted) {
    if (selected)
        return highlighted ? item_selection_highlight_ : item_selection_;
    return highlighted ? item_highlight_ : item_normal_;
}

// ---- layout ----

void ControlGridList::set_rect(Point position, Point size) {
    set_rect_no_layout(position, size);
    const int rows = painter().rows();
    const int columns = painter().columns();
    const int rh = row_height(0);
    const int hh = header_height();
    std::vector<int> widths;
    int fixed = 0, shares = 0, last_share = -1;
    for (int c = 0; c < columns; ++c) {
        widths.push_back(column_width(c));
        if (widths.back() < 0) {
            shares += widths.back();
            last_share = c;
        } else {
            fixed += widths.back();
        }
    }
    // The shares below divide the grid's width, so the grid is laid out first, with the fixed
    // columns alone as its content width.
    layout_content(grid_, {fixed, rows * rh + hh});

    const int free = std::max(0, grid_.size().x - fixed);
    int remaining = free, total = 0;
    column_offsets_.assign(1, 0);
    for (int c = 0; c < columns; ++c) {
        const int w = widths[std::size_t(c)];
        int part = w;
        if (w < 0) {
            // Widths 100, -1, -2 in a grid of 401 leave 301 free: the second column gets -1 * 301
            // / -3 = 100 and the last share takes the remaining 201, so rounding leaves no gap.
            // The offsets become 0, 100, 200, 401.
            part = c == last_share ? remaining : w * free / shares;
            remaining -= part;
        }
        total += part;
        column_offsets_.push_back(total);
    }

    // Rows without height set no ranges.
    if (rh > 0) {
        vertical_bar().set_range(0, rows);
        // Whole rows only: a height of 230 with a header of 20 and rows of 40 gives 5. A row cut
        // off at the bottom is thus not on the page, and ensure_row_visible scrolls it fully into
        // view.
        vertical_bar().set_page((grid_.size().y - hh) / rh);
        horizontal_bar().set_range(0, column_offsets_.back());
        horizontal_bar().set_page(grid_.size().x);
    }
    place_bars();
}

void ControlGridList::refresh() {
    apply_rect();
    invalidate();
}

// ---- painting and the pen ----

const PictureRef& ControlGridList::state_picture() const {
    if (!is_enabled())
        return disabled_;
    return is_hovered() ? highlighted_ : normal_;
}

void ControlGridList::paint(Canvas& canvas, Point area_position, Point area_size) {
    state_picture().paint(canvas, position_, size_);
    ControlScrollView::paint(canvas, area_position, area_size);
}

bool ControlGridList::hit_test(Point point) {
    return ControlScrollView::hit_test(point) ||
           !state_picture().is_transparent_at(point, position_, size_);
}

void ControlGridList::set_gestures(bool want) {
    ControlScrollView::set_gestures(want);
    grid_.set_gestures(want);
}

void ControlGridList::on_focus_lost(Control*) {
    invalidate();
}

bool ControlGridList::on_scroll(Control* sender) {
    if (sender == &vertical_bar() || sender == &horizontal_bar())
        invalidate(); // the grid reads the positions when it paints
    return ControlScrollView::on_scroll(sender);
}

// ---- cells ----

void ControlGridList::on_row_click(const GridCellEvent& cell) {
    on_cell_click(this, cell);
}

void ControlGridList::on_row_hold(const GridCellEvent& cell) {
    on_cell_hold(this, cell);
}

void ControlGridList::on_header_click(const GridHeaderEvent& header) {
    // The two-argument form is the event brought in from ControlEvents, not a call back into this
    // method.
    on_header_click(this, header);
}

void ControlGridList::on_header_hold(const GridHeaderEvent& header) {
    on_header_hold(this, header);
}

namespace {

// The offset of a column edge; edges outside the list clamp to its ends.
int offset_at(const std::vector<int>& offsets, int edge) {
    if (offsets.empty())
        return 0;
    return offsets[std::size_t(std::clamp(edge, 0, int(offsets.size()) - 1))];
}

} // namespace

Point ControlGridList::cell_position(int column, int row) {
    return {position_.x + offset_at(column_offsets_, column) - horizontal_offset(),
            position_.y + header_height() + row_height(row) * (row - first_row())};
}

Point ControlGridList::cell_size(int column, int row) {
    // A column outside the list has both edges clamped to the same end and so gets width 0.
    return {offset_at(column_offsets_, column + 1) - offset_at(column_offsets_, column),
            row_height(row)};
}

void ControlGridList::cell_rect(int column, int row, Point& position, Point& size) {
    const int columns = int(column_offsets_.size()) - 1;
    const Point grid = grid_.size();
    const int hh = header_height();
    const int rh = row_height(0);
    int x = 0, width = 0;
    if (column > columns) {
        x = grid.x;
    } else if (column >= 0) {
        x = offset_at(column_offsets_, column) - horizontal_offset();
        if (column < columns)
            width = offset_at(column_offsets_, column + 1) - offset_at(column_offsets_, column);
    }
    int y = hh + rh * (row - first_row());
    x = std::min(std::max(x, 0), grid.x);
    y = std::max(std::min(y, grid.y - hh), hh);
    // x is limited first because the width is cut against it: a column from 260 to 360 in a grid
    // 300 wide gives x 260 and width 40. The height stays that of a full row.
    width = std::min(width, grid.x - x);
    position = grid_.position() + Point{x, y};
    size = {width, rh};
}

void ControlGridList::hold_current() {
    const GridCell cell = current_cell();
    Point position, size;
    cell_rect(cell.column, cell.row, position, size);
    // Without a column the width is 0, so the point lies exactly a fifth into the grid: 60 for a
    // grid 300 wide at 0. Without a row, half a row height is still added to the fifth.
    const int x = cell.column == -1 ? grid_.position().x + grid_.size().x / 5 : position.x;
    const int y = cell.row == -1 ? grid_.position().y + grid_.size().y / 5 : position.y;
    GridCellEvent event;
    event.column = cell.column;
    event.row = cell.row;
    event.offset = {size.x / 2, size.y / 2};
    event.point = {x + size.x / 2, y + size.y / 2};
    on_row_hold(event);
}

// ---- notifications and scrolling ----

void ControlGridList::on_current_changed(int) {
    on_changed(this);
    invalidate();
}

void ControlGridList::on_highlight_changed() {
    on_highlight_changed(this);
    invalidate();
}

void ControlGridList::ensure_row_visible(int row) {
    ControlScrollBar& bar = vertical_bar();
    const int first = bar.scroll_position();
    // With a page of 5 and first row 10, rows 10 to 14 move nothing, row 8 becomes the top row,
    // and row 17 sets the bar to 17 - 5 + 1 = 13 and becomes the bottom row.
    if (row < first)
        bar.set_position(row);
    else if (row >= first + bar.page())
        bar.set_position(row - bar.page() + 1);
}

void ControlGridList::ensure_column_visible(int column) {
    // The last column scrolls into view too.
    if (column < 0 || column >= int(column_offsets_.size()) - 1)
        return;
    ControlScrollBar& bar = horizontal_bar();
    const int left = column_offsets_[std::size_t(column)];
    const int right = column_offsets_[std::size_t(column) + 1];
    // A column from 300 to 550 in a grid 200 wide first asks for 350, then for 300, since the
    // second test reads the bar's new position.
    if (right - bar.scroll_position() > grid_.size().x)
        bar.set_position(right - grid_.size().x);
    if (left - bar.scroll_position() < 0)
        bar.set_position(left); // the left edge wins
}

// ---- keys ----

bool ControlGridList::on_key_down(KeyCode key) {
    if (key == KEY_ENTER) {
        // A held key repeats its key-down; restarting the timer each time would keep putting the
        // hold off.
        if (!hold_timer_.is_active())
            hold_timer_.start(kEnterHoldSeconds);
        return false; // the container's own Enter handling still happens
    }
    if (key == KEY_CONTEXT_MENU) {
        hold_current();
        return true;
    }
    if (!painter().on_key(key, *this))
        return false;
    refresh();
    return true;
}

bool ControlGridList::on_key_up(KeyCode key) {
    // Enter released before the time is up is no hold.
    if (key == KEY_ENTER)
        hold_timer_.cancel();
    return false;
}

void ControlGridList::on_timer(os::Timer&) {
    hold_current();
}

} // namespace ui
