#pragma once
// The part of a form that its controls use: the window that shows them, repainting, timers and
// the modifier keys. A form is its own container; Form derives from this.
#include "platform/window_types.h"
#include "ui/controls/control_container.h"

namespace ui {

class FormBase : public ControlContainer {
public:
    // The container of template `name` (kind 0) whose form is this.
    FormBase(Properties* properties, const std::u16string& name, ControlEvents* owner);

    virtual HWND window() const = 0;
    // Adds the rectangle to what the window repaints.
    virtual void invalidate(Point position, Point size) = 0;
    // A repeating timer on the window with the next id of the process (the first is 1).
    virtual int set_timer(double seconds);
    // Id 0 does nothing.
    virtual void kill_timer(int timer_id);
    // 1 Shift, 2 Ctrl, 3 Alt; false for anything else.
    virtual bool is_modifier_down(int which) const;
};

} // namespace ui
