/*
 * Forwards the list's row count, painting and current row to the combo behind it, so the list
 * keeps no copy of the items. The source must outlive the list.
 */
#include "ui/controls/combo/control_dropdown_list.h"

namespace ui {

ControlDropdownList::ControlDropdownList(ControlContainer* parent, const std::u16string& name,
                                         int kind, ComboSource& source)
    : ControlGridList(parent, name, kind), source_(source) {
    // Read again by hand because the base constructor cannot reach this class's read_properties;
    // refresh() comes last, since rows() needs source_.
    indent_ = kind_ == 2 ? 0 : get_scaled_int(u"Indent", 0);
    refresh();
}

void ControlDropdownList::on_current_changed(int row) {
    // The combo is set first, so anyone told by the base call already reads the new index from it.
    source_.set_current_index(row);
    ControlGridList::on_current_changed(row);
}

void ControlDropdownList::paint_cell(int column, int row, Canvas& canvas, Point position,
                                     Point size, bool is_current, bool is_highlighted) {
    source_.paint_item(column, row, canvas, position, size, is_current, is_highlighted);
}

void ControlDropdownList::read_properties() {
    ControlGridList::read_properties();
    indent_ = kind_ == 2 ? 0 : get_scaled_int(u"Indent", 0);
}

} // namespace ui
