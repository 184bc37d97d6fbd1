/*
 * Puts a list into the dropdown's popup and keeps the current index across its opening and
 * closing. While the list exists, index changes go into it quietly; on_dropdown, which open()
 * calls after the popup's loop, removes the list and reports the change.
 */
#include "ui/controls/combo/control_combo_list.h"

#include "ui/forms/form.h"

namespace ui {

ControlComboList::ControlComboList(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlDropdown(parent, name, kind) {}

ControlComboList::~ControlComboList() {
    list_.reset();
}

Form* ControlComboList::create_popup(Point position, Point size) {
    Form* popup = ControlDropdown::create_popup(position, size);
    list_ = std::make_unique<ControlDropdownList>(
        popup, kind_ == 2 ? std::u16string() : get_string(u"ListKind", u""), 1, *this);
    list_->take_focus();
    list_->set_current(current_index_);
    index_at_open_ = current_index_;
    return popup;
}

// The list reports its new row back through this method, and the test for an equal index ends that
// round trip.
void ControlComboList::set_current_index(int index) {
    if (index == current_index_)
        return;
    current_index_ = index;
    if (list_)
        list_->set_current(index);
    else
        on_changed(this);
}

bool ControlComboList::on_cell_click(Control* sender, const GridCellEvent& cell) {
    if (sender == list_.get())
        close();
    return ControlDropdown::on_cell_click(sender, cell);
}

bool ControlComboList::on_changed(Control* sender) {
    if (list_ && sender == list_.get())
        return true;
    return ControlDropdown::on_changed(sender);
}

bool ControlComboList::on_dropdown(Control* sender) {
    std::weak_ptr<char> alive = life_;
    ControlDropdown::on_dropdown(sender);
    if (alive.expired())
        return true;
    // The list sits in the popup's container, so it goes here, before open() releases the popup.
    list_.reset();
    // However often the index moved, one change is told: opened at 2, moved to 3 and then 5, it
    // reports once; back at 2, not at all.
    if (current_index_ != index_at_open_) {
        index_at_open_ = -1;
        on_changed(this);
    }
    return true;
}

} // namespace ui
