#pragma once
// A panel with a vertical and a horizontal scroll bar around a content control: it places the
// content inside its margins and shows the bars the content's needed size calls for. A subclass
// gives the content, the needed size and the bars' ranges in its layout.
#include "ui/controls/control_panel.h"
#include "ui/controls/scroll/control_scroll_bar.h"

namespace ui {

class ControlScrollView : public ControlPanel {
public:
    ControlScrollView(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlScrollView() override;

    void read_properties() override;

    // Places the content inside the margins, less the room of each bar its needed size calls
    // for, and shows exactly those bars.
    void layout_content(Control& content, Point needed);
    // Places the bars beside the content.
    void place_bars();

    ControlScrollBar& vertical_bar() { return vertical_; }
    ControlScrollBar& horizontal_bar() { return horizontal_; }
    Point content_position() const { return content_position_; }
    Point content_size() const { return content_size_; }

private:
    void read_view_properties();

    Point content_position_;
    Point content_size_;
    int scroll_width_ = 0;
    int scroll_height_ = 0;
    Point border_min_;
    Point border_max_;
    Point scroll_border_min_;
    Point scroll_border_max_;
    ControlScrollBar vertical_;
    ControlScrollBar horizontal_;
};

} // namespace ui
