#pragma once
// One skin picture in the control's rectangle, shrunk to fit (never enlarged) and placed by two
// alignments. A button in everything else: bound keys, the Action and the click work, but the pen
// never hits it and it never takes the focus, so taps reach what lies below.
#include "ui/controls/buttons/control_button.h"

namespace ui {

class ControlPicture : public ControlButton {
public:
    ControlPicture(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlPicture() override;

    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    bool hit_test(Point point) override;
    void read_properties() override;

    // Where the picture goes in a rectangle of `size` at `position`: its scaled size and place.
    static void place(Point picture, Point position, Point size, int horizontal, int vertical,
                      Point& drawn_position, Point& drawn_size);

    const PictureRef& picture() const { return picture_; }
    int picture_horizontal_alignment() const { return picture_h_alignment_; }
    int picture_vertical_alignment() const { return picture_v_alignment_; }

private:
    void read_picture_properties();

    PictureRef picture_;
    int picture_h_alignment_ = 1;
    int picture_v_alignment_ = 1;
};

} // namespace ui
