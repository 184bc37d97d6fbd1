#pragma once
// The framework's text label: a background picture with a text on it, drawn as one aligned line
// or wrapped into lines at the control's width, optionally cut with an ellipsis, optionally
// telling its container how large the text wants it (AutoSize). It never takes the focus and the
// pen passes through it to what lies below.
#include "ui/controls/control.h"

#include <string>
#include <vector>

namespace ui {

class ControlFrame : public Control {
public:
    ControlFrame(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlFrame() override;

    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    bool hit_test(Point point) override;
    // The lines depend on the width: they are built again.
    void set_rect(Point position, Point size) override;
    // The larger of the AutoSize extent and the design size, per axis.
    Point layout_size() override;
    void read_properties() override;
    // Rebuilds the lines and the extent from the text.
    virtual void wrap_lines(const std::u16string& text);

    // Stores a different text, rebuilds the lines and repaints; the same text does nothing.
    // The container lays the frame out anew only on its next layout.
    void set_text(const std::u16string& text);
    void set_text_color(Colour colour);
    // The size the text needs whatever the current width: with Wrap one line per line feed,
    // without it one line; the borders included.
    Point measure() const;

    const std::u16string& text() const { return text_; }
    const std::vector<std::u16string>& lines() const { return lines_; }
    Point extent() const { return extent_; }
    int horizontal_alignment() const { return h_alignment_; }
    int vertical_alignment() const { return v_alignment_; }
    Point border_min() const { return border_min_; }
    Point border_max() const { return border_max_; }
    bool wraps() const { return wrap_; }
    bool auto_sizes() const { return auto_size_; }
    bool ellipsis() const { return ellipsis_; }

private:
    void read_frame_properties();
    void draw_line(Canvas& canvas, Colour colour, const std::u16string& line, Point position,
                   Point size, int vertical, bool cut) const;

    Point border_min_;
    Point border_max_;
    PictureRef normal_picture_;
    FontHandle font_;
    Colour normal_colour_;
    Colour disabled_colour_;
    std::u16string text_;
    int h_alignment_ = 1;
    int v_alignment_ = 1;
    Point extent_;
    std::vector<std::u16string> lines_;
    bool wrap_ = false;
    bool auto_size_ = false;
    bool ellipsis_ = false;
};

} // namespace ui
