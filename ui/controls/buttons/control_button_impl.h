#pragma once
// What a button does besides raising its click event: whether it is painted and hit by the pen,
// whether it may take the focus, and what its click, text and visibility changes do to its form.
// The plain behaviour does nothing more.
#include "ui/controls/pen_click.h"
#include "ui/draw/point.h"

#include <string>

namespace ui {

class ControlButtonBase;

class ControlButtonImpl {
public:
    ControlButtonImpl(ControlButtonBase* button, bool drawn, bool takes_focus)
        : button_(button), drawn_(drawn), takes_focus_(takes_focus) {}
    ControlButtonImpl(const ControlButtonImpl&) = delete;
    ControlButtonImpl& operator=(const ControlButtonImpl&) = delete;
    virtual ~ControlButtonImpl() = default;

    virtual void on_text_changed(const std::u16string&) {}
    virtual void on_visible_changed(bool) {}
    virtual void on_enabled_changed(bool) {}
    virtual void on_checked_changed(bool) {}
    virtual void click(const PenClick&) {}
    virtual void on_pen_down(Point, bool) {}
    virtual void on_pen_move(Point, bool) {}
    virtual void on_pen_up(Point, bool) {}

    ControlButtonBase* button() const { return button_; }
    bool drawn() const { return drawn_; }
    bool takes_focus() const { return takes_focus_; }

protected:
    ControlButtonBase* button_;
    bool drawn_;
    bool takes_focus_;
};

} // namespace ui
