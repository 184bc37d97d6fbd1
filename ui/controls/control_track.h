#pragma once
// The framework's value control: a value from 0 to 1 that the pen can drag. The track never
// changes its own value under the pen: it proposes the value there to its owner (on_track), and
// the owner decides by calling set_value, which tells of a real change (on_state_changed). How a
// point becomes a value and how the value looks is the concrete track's business.
#include "ui/controls/control.h"

namespace ui {

class ControlTrack : public Control {
public:
    ControlTrack(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlTrack() override;

    void on_pen_move(Point point) override;
    // Starts a drag and proposes the value under the pen; a double tap starts nothing.
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    void read_properties() override;

    // Raises on_track with the value.
    virtual void propose_value(double value);
    // Raises on_state_changed.
    virtual void on_value_changed();
    virtual double value_from_point(Point point) = 0;

    double value() const { return value_; }
    // Clamped to 0..1 (not a number counts as 0); a different value is stored, repainted and
    // told of; an equal one changes nothing.
    void set_value(double value);
    bool dragging() const { return dragging_; }

protected:
    // The picture of the thumb for the current enabled state.
    const PictureRef& thumb() const;

    PictureRef background_;
    PictureRef track_;
    PictureRef track_disabled_;

private:
    void read_track_pictures();

    double value_ = 0.0;
    bool dragging_ = false;
};

} // namespace ui
