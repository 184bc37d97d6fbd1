/*
 * Adds a frame to the combo list and puts the text of the current item into it.
 */
#include "ui/controls/combo/control_combo_edit.h"

namespace ui {

ControlComboEdit::ControlComboEdit(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlComboList(parent, name, kind),
      frame_(container(), kind == 2 ? std::u16string() : get_string(u"EditKind", u""),
             kind == 2 ? 2 : 1) {
    // The base constructor did its layout while content() still gave null, so the frame gets its
    // rect only from this second pass.
    apply_rect();
}

ControlComboEdit::~ControlComboEdit() = default;

void ControlComboEdit::refresh() {
    if (list_)
        list_->refresh();
    show_current();
}

void ControlComboEdit::show_current() {
    const bool shown = current_index_ >= 0 && current_index_ < int(items.size());
    frame_.set_text(shown ? items[std::size_t(current_index_)] : std::u16string());
}

} // namespace ui
