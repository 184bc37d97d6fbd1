#pragma once
// The framework's scrolling list: a scroll view whose content is a grid, with skinned item
// styles, one row height ("ItemHeight"), columns of fixed or proportional width, a vertical bar
// counted in rows and a horizontal one counted in pixels, keys through the painter, and a long
// Enter press or the context-menu key acting as a tap-and-hold on the current row.
//
// A concrete list mixes in ListIndexModel, gives the row and column counts, paints the cells and
// calls refresh at the end of its constructor and after every change of its row or column count
// (painting with a changed column count and no refresh ends the program).
#include "foundation/timer.h"
#include "ui/controls/lists/control_grid.h"
#include "ui/controls/scroll/control_scroll_view.h"
#include "ui/draw/visual_style.h"

#include <vector>

namespace ui {

class ControlGridList : public ControlScrollView,
                        public os::TimerListener,
                        public virtual ControlGrid::Painter {
public:
    ControlGridList(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlGridList() override;

    // Either bar's scroll repaints the list, then climbs on.
    bool on_scroll(Control* sender) override;
    // The events named like the list's own operations.
    using Control::on_timer;
    using ControlEvents::on_cell_hold;
    using ControlEvents::on_header_click;
    using ControlEvents::on_header_hold;
    using ControlEvents::on_highlight_changed;
    void on_focus_lost(Control* next) override;
    // Also over the cells, so that tap-and-hold is recognised there.
    void set_gestures(bool want) override;
    // The background by state, then the panel's painting.
    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    bool hit_test(Point point) override;
    // A long Enter press holds the current row; the context-menu key holds it at once; other
    // keys go to the painter.
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    // Lays out the grid, the column offsets, the bars' ranges and the bars.
    void set_rect(Point position, Point size) override;
    void read_properties() override;
    // The hold timer: a long Enter press.
    void on_timer(os::Timer& timer) override;

    // ---- for concrete lists ----
    virtual void paint_cell(int column, int row, Canvas& canvas, Point position, Point size,
                            bool is_current, bool is_highlighted) = 0;
    virtual void paint_header_cell(int column, Canvas& canvas, Point position, Point size) {}
    virtual void on_row_click(const GridCellEvent& cell);
    virtual void on_row_hold(const GridCellEvent& cell);
    virtual void on_header_click(const GridHeaderEvent& header);
    virtual void on_header_hold(const GridHeaderEvent& header);
    virtual int row_height(int row) { return item_height_; }
    virtual int header_height() { return 0; }
    // A width of 0 or more is fixed in pixels; a negative one is a share of the room left
    // (-2 takes twice the room of -1).
    virtual int column_width(int column) { return -1; }
    virtual const VisualStyle& item_style(bool selected, bool highlighted);

    // ---- painter operations the list answers ----
    void on_current_changed(int row) override;
    void on_highlight_changed() override;
    void ensure_column_visible(int column) override;
    void ensure_row_visible(int row) override;

    // Lays the list out again (counts, offsets, ranges) and repaints.
    void refresh();
    // A long press on the current row, at its middle (a fifth into the grid without a column).
    void hold_current();
    Point cell_position(int column, int row);
    Point cell_size(int column, int row);
    // The cell's rectangle limited to the grid.
    void cell_rect(int column, int row, Point& position, Point& size);

    Painter& painter() { return *this; }
    ControlGrid& grid() { return grid_; }
    const std::vector<int>& column_offsets() const { return column_offsets_; }
    int first_row() { return vertical_bar().scroll_position(); }
    int horizontal_offset() { return horizontal_bar().scroll_position(); }
    int item_height() const { return item_height_; }
    Point item_border_min() const { return item_border_min_; }
    Point item_border_max() const { return item_border_max_; }

private:
    void read_list_properties();
    VisualStyle read_style(const std::u16string& property, const VisualStyle& fallback) const;
    void rebuild_offsets(int columns, int fixed, int shares, int last_share);
    // What paint shows under the panel now.
    const PictureRef& state_picture() const;

    PictureRef normal_;
    PictureRef highlighted_;
    PictureRef disabled_;
    int item_height_ = 40;
    std::vector<int> column_offsets_;
    os::Timer hold_timer_{this};
    VisualStyle item_normal_;
    VisualStyle item_selection_;
    VisualStyle item_highlight_;
    VisualStyle item_selection_highlight_;
    VisualStyle header_normal_;
    ControlGrid grid_;
    Point item_border_min_;
    Point item_border_max_;
};

} // namespace ui
