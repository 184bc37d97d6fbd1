/*
 * Supplies the default behaviour of events that no class overrides. Most methods ask
 * event_target() for the next receiver and call the same event on it, so a climb is a chain of
 * nested calls whose bool comes back from the last one. A null target ends the chain with false,
 * while some numbered events return false without asking for a target. Nothing is stored between
 * steps.
 */
#include "ui/controls/control_events.h"

// Each passing event is a tail call: the receiver may delete the sender, its container or this.
namespace ui {

// No member is touched after the forwarding call. Code added behind it that used sender or asked
// event_target() again could read freed memory.
bool ControlEvents::on_clicked(Control* sender, const PenClick& click) {
    ControlEvents* next = event_target();
    return next && next->on_clicked(sender, click);
}
bool ControlEvents::on_event1(Control*, int) {
    return false;
}
bool ControlEvents::on_cell_click(Control* sender, const GridCellEvent& cell) {
    ControlEvents* next = event_target();
    return next && next->on_cell_click(sender, cell);
}
bool ControlEvents::on_event3(Control*, int) {
    return false;
}
bool ControlEvents::on_cell_hold(Control* sender, const GridCellEvent& cell) {
    ControlEvents* next = event_target();
    return next && next->on_cell_hold(sender, cell);
}
bool ControlEvents::on_event5(Control*, int) {
    return false;
}
bool ControlEvents::on_event6(Control*, int) {
    return false;
}
bool ControlEvents::on_event7(Control*, int) {
    return false;
}
bool ControlEvents::on_event8(Control*, int) {
    return false;
}
bool ControlEvents::on_cell_edited(Control* sender, int column, int row) {
    ControlEvents* next = event_target();
    return next && next->on_cell_edited(sender, column, row);
}
bool ControlEvents::on_event10(Control*, int) {
    return false;
}
// Unlike the other numbered events, this one climbs.
bool ControlEvents::on_event11(Control* sender, int value) {
    ControlEvents* next = event_target();
    return next && next->on_event11(sender, value);
}
bool ControlEvents::on_scroll(Control* sender) {
    ControlEvents* next = event_target();
    return next && next->on_scroll(sender);
}
// The text travels by reference, so a receiver that deletes the string's owner must copy it first
// if it still needs it.
bool ControlEvents::on_command(const std::u16string& command) {
    ControlEvents* next = event_target();
    return next && next->on_command(command);
}
bool ControlEvents::on_track(Control* sender, double value) {
    ControlEvents* next = event_target();
    return next && next->on_track(sender, value);
}
bool ControlEvents::on_state_changed(Control* sender) {
    ControlEvents* next = event_target();
    return next && next->on_state_changed(sender);
}
bool ControlEvents::on_text_changed(Control* sender) {
    ControlEvents* next = event_target();
    return next && next->on_text_changed(sender);
}
bool ControlEvents::on_header_click(Control* sender, const GridHeaderEvent& header) {
    ControlEvents* next = event_target();
    return next && next->on_header_click(sender, header);
}
bool ControlEvents::on_header_hold(Control* sender, const GridHeaderEvent& header) {
    ControlEvents* next = event_target();
    return next && next->on_header_hold(sender, header);
}
bool ControlEvents::on_changed(Control* sender) {
    ControlEvents* next = event_target();
    return next && next->on_changed(sender);
}
bool ControlEvents::on_highlight_changed(Control* sender) {
    ControlEvents* next = event_target();
    return next && next->on_highlight_changed(sender);
}
// No sender goes along. ControlPanel's override ends this call with true after take_focus() and
// does not forward it itself.
bool ControlEvents::on_focus_request() {
    ControlEvents* next = event_target();
    return next && next->on_focus_request();
}
bool ControlEvents::on_menu_popup(MenuItem& item) {
    ControlEvents* next = event_target();
    return next && next->on_menu_popup(item);
}
bool ControlEvents::on_dropdown(Control* sender) {
    ControlEvents* next = event_target();
    return next && next->on_dropdown(sender);
}

} // namespace ui
