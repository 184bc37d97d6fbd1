#pragma once
// The events controls raise to tell pages and forms what happened. Control, ControlContainer and
// therefore Form answer all of them, in this order. Unless a class overrides an event, it climbs:
// a control passes it to its container, a container to its owner, and so on up to the form, whose
// owner (if any) has the last word. The sender stays the control that raised it. Nobody reads the
// answers; the events nothing raises (1, 3, 5-8, 10) stop where they are raised, answered false.
#include "ui/controls/pen_click.h"

#include <string>

namespace ui {

class Control;
class MenuItem;
struct GridCellEvent;
struct GridHeaderEvent;

class ControlEvents {
public:
    virtual bool on_clicked(Control* sender, const PenClick& click);
    virtual bool on_event1(Control* sender, int value);
    virtual bool on_cell_click(Control* sender, const GridCellEvent& cell);
    virtual bool on_event3(Control* sender, int value);
    virtual bool on_cell_hold(Control* sender, const GridCellEvent& cell);
    virtual bool on_event5(Control* sender, int value);
    virtual bool on_event6(Control* sender, int value);
    virtual bool on_event7(Control* sender, int value);
    virtual bool on_event8(Control* sender, int value);
    virtual bool on_cell_edited(Control* sender, int column, int row);
    virtual bool on_event10(Control* sender, int value);
    virtual bool on_event11(Control* sender, int value);
    virtual bool on_scroll(Control* sender);
    virtual bool on_command(const std::u16string& command);
    virtual bool on_track(Control* sender, double value);
    virtual bool on_state_changed(Control* sender);
    virtual bool on_text_changed(Control* sender);
    virtual bool on_header_click(Control* sender, const GridHeaderEvent& header);
    virtual bool on_header_hold(Control* sender, const GridHeaderEvent& header);
    virtual bool on_changed(Control* sender);
    virtual bool on_highlight_changed(Control* sender);
    // A descendant took the focus; panels answer by taking the focus themselves.
    virtual bool on_focus_request();
    virtual bool on_menu_popup(MenuItem& item);
    virtual bool on_dropdown(Control* sender);

protected:
    ControlEvents() = default;
    virtual ~ControlEvents() = default;
    ControlEvents(const ControlEvents&) = delete;
    ControlEvents& operator=(const ControlEvents&) = delete;

    // The next step of the climb: a control's container, a container's owner; null ends it.
    virtual ControlEvents* event_target() const = 0;
};

} // namespace ui
