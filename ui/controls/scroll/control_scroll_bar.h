#pragma once
// A skinned scroll bar of five parts: the arrows at either end, the spaces before and after the
// thumb, and the thumb. It keeps a position in Min .. Max - Page, lays the parts out from it,
// steps by one on the arrows and by a page on the spaces, follows the dragged thumb, and raises
// on_scroll whenever the position changes. Min, Max and Page belong to the code, not the skin.
#include "ui/controls/control_panel.h"
#include "ui/controls/scroll/control_scroll_bar_button.h"

namespace ui {

class ControlScrollBar : public ControlPanel {
public:
    ControlScrollBar(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlScrollBar() override;

    // Places the five parts from the position, the range and the page.
    void set_rect(Point position, Point size) override;
    void read_properties() override;
    // Raises on_scroll with the bar as sender.
    virtual void notify_scroll();

    void set_range(int min, int max);
    void set_page(int page);
    void set_position(int position);
    // Clamps the range, the page and the position; a new position is told and laid out, an
    // unchanged one laid out only when asked.
    void update_position(int position, bool relayout);
    // An arrow steps by one, a space by a page, the thumb not at all.
    void step_by_part(const ControlScrollBarButton& part);
    // The thumb's new top-left corner becomes the position that puts it there.
    void drag_thumb(const ControlScrollBarButton& part, Point top_left);
    // How far the thumb's start may move: the bar less its arrows and the thumb's fixed borders.
    int thumb_travel() const;

    int scroll_position() const { return position_value_; }
    int page() const { return page_; }
    int min() const { return min_; }
    int max() const { return max_; }
    bool vertical() const { return vertical_; }
    const ControlScrollBarButton& min_button() const { return min_button_; }
    const ControlScrollBarButton& max_button() const { return max_button_; }
    const ControlScrollBarButton& space_before() const { return space_before_; }
    const ControlScrollBarButton& space_after() const { return space_after_; }
    const ControlScrollBarButton& thumb() const { return thumb_; }

private:
    void read_bar_properties();
    // Along the bar and across it.
    int along(Point p) const { return vertical_ ? p.y : p.x; }
    int across(Point p) const { return vertical_ ? p.x : p.y; }
    Point make_point(int along, int across) const {
        return vertical_ ? Point{across, along} : Point{along, across};
    }
    // Gives a part the stretch [start, start + length) of the bar; a part squeezed to nothing
    // gets no room at all rather than a negative one.
    void place_part(ControlScrollBarButton& part, int start, int length);

    Point min_part_size_;
    Point max_part_size_;
    Point thumb_size_;
    int min_button_size_ = 0;
    int max_button_size_ = 0;
    int min_ = 0;
    int max_ = 0;
    int page_ = 1;
    int step_ = 1;
    int position_value_ = 0;
    bool vertical_ = false;
    ControlScrollBarButton min_button_;
    ControlScrollBarButton max_button_;
    ControlScrollBarButton space_before_;
    ControlScrollBarButton space_after_;
    ControlScrollBarButton thumb_;
};

} // namespace ui
