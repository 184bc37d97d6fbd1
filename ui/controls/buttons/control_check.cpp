#include "ui/controls/buttons/control_check.h"

#include "ui/controls/buttons/control_button_impl.h"
#include "ui/controls/buttons/create_button_impl.h"

namespace ui {

ControlCheck::ControlCheck(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlButtonBase(parent, name, kind) {
    read_check_properties();
    replace_behaviour([this] { return create_check_impl(this); });
}

ControlCheck::~ControlCheck() = default;

void ControlCheck::read_properties() {
    // A skin without "Text" keeps the unchecked text, not the text shown for the state.
    if (kind_ != 2)
        text_ = unchecked_text_;
    ControlButtonBase::read_properties();
    read_check_properties();
    replace_behaviour([this] { return create_check_impl(this); });
}

void ControlCheck::read_check_properties() {
    if (kind_ == 2) // no skin node: code sets everything
        return;
    unchecked_text_ = text_;
    checked_ = get_int(u"Checked", checked_ ? 1 : 0) != 0;
    read_button_states(checked_styles_, u"Checked");
    checked_text_ = get_string(u"CheckedText", u"");
    if (checked_text_.empty())
        checked_text_ = unchecked_text_;
    // The box shows the text of the state it was read in.
    text_ = state_text();
}

void ControlCheck::set_text(const std::u16string& text) {
    unchecked_text_ = text;
    checked_text_ = text;
    ControlButtonBase::set_text(text);
}

void ControlCheck::set_state_text(const std::u16string& text, bool for_checked) {
    (for_checked ? checked_text_ : unchecked_text_) = text;
    ControlButtonBase::set_text(state_text());
}

void ControlCheck::set_checked(bool checked) {
    if (checked == checked_)
        return;
    checked_ = checked;
    if (behaviour())
        behaviour()->on_checked_changed(checked_);
    if (checked_text_ != unchecked_text_)
        ControlButtonBase::set_text(state_text());
    invalidate();
    notify_changed();
}

void ControlCheck::notify_changed() {
    on_changed(this);
}

void ControlCheck::on_click(const PenClick& click) {
    std::weak_ptr<char> alive = life();
    set_checked(!checked_);
    // The owner may have taken the check away on hearing of the change.
    if (!alive.expired())
        ControlButtonBase::on_click(click);
}

const StateStyles& ControlCheck::styles_to_paint() const {
    return checked_ ? checked_styles_ : styles();
}

} // namespace ui
