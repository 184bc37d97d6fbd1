#pragma once
// How an edit works: this base is the null way, where the skinned control keeps, edits and draws
// the text itself; the native way (Smartphone) puts a platform edit window over the control.
#include "ui/draw/point.h"

#include <string>

namespace ui {

class ControlEditImpl {
public:
    ControlEditImpl() = default;
    virtual ~ControlEditImpl() = default;
    ControlEditImpl(const ControlEditImpl&) = delete;
    ControlEditImpl& operator=(const ControlEditImpl&) = delete;

    virtual void set_input_mode(const std::u16string&) {}
    virtual void set_text(const std::u16string&) {}
    virtual bool take_native_focus() { return false; }
    virtual void set_selection(int, int) {}
    virtual void set_read_only(bool) {}
    virtual void set_visible(bool) {}
    virtual void on_focus_gained() {}
    virtual void on_focus_lost() {}
    virtual void set_rect(Point, Point) {}

    // The skinned control edits and draws the text itself.
    bool active = true;
};

} // namespace ui
