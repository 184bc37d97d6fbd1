#pragma once
// The concrete track: a bar filled from the start of travel up to a thumb, in one of four
// directions. The thumb's centre follows the pen.
#include "ui/controls/control_track.h"

namespace ui {

// Directions of travel, the skin's "Orientation" values.
inline constexpr int kTopDown = 0;
inline constexpr int kRightToLeft = 1;
inline constexpr int kBottomUp = 2;
inline constexpr int kLeftToRight = 3;

class ControlProgress : public ControlTrack {
public:
    ControlProgress(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlProgress() override;

    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    void read_properties() override;
    // The value that puts the thumb's centre under the point, 0..1; 0 for an unknown
    // orientation or a thumb as long as the control.
    double value_from_point(Point point) override;

    int orientation() const { return orientation_; }
    int track_size() const { return track_size_; }

private:
    void read_progress_properties();

    PictureRef progress_;
    int orientation_ = kLeftToRight;
    int track_size_ = 0;
};

} // namespace ui
