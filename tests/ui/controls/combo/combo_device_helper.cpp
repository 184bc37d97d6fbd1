// A program that shows a combo on the device, for the combo's device test. The skin
// "\skins\default\default.skin" of the device root holds the form "FormChoice". It says "ready"
// once the form is up with the combo focused, then where the combo's button and the combo's
// bottom-left corner lie on the screen ("button X Y", "below X Y"); "chosen N TEXT" when the
// combo's index has changed, with the text the combo shows; "closed" once the title bar's OK has
// closed the form.
#include "foundation/active.h"
#include "platform/window.h"
#include "tests/ui/controls/helper_output.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/combo/control_combo_text.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <string>

namespace {

using helper_output::say;
using helper_output::screen_point;

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Hears what the form passes on: the combo's changes are told, the OK button closes the form.
class Owner : public ui::ControlEvents {
public:
    ui::Form* form = nullptr;
    ui::ControlComboText* combo = nullptr;

    bool on_clicked(ui::Control* sender, const ui::PenClick&) override {
        if (form && sender && sender->name() == u"btnOk")
            form->close();
        return true;
    }
    bool on_changed(ui::Control* sender) override {
        if (combo && sender == combo)
            say("chosen " + std::to_string(combo->current_index()) + " " +
                narrow(combo->frame().text()));
        return true;
    }

protected:
    ControlEvents* event_target() const override { return nullptr; }
};

} // namespace

int main() {
    os::CActiveScheduler scheduler(nullptr, u"TegumarClass_ComboHelper");
    const std::unique_ptr<ui::Properties> properties = helper_output::default_skin();
    Owner owner;
    {
        ui::Form form(nullptr, properties.get(), u"FormChoice", &owner);
        owner.form = &form;
        SetWindowTextW(form.window(), u"Combo demo");
        ui::ControlComboText combo(&form, u"cmb", 0);
        combo.items = {u"English",  u"Deutsch",    u"Francais", u"Espanol",
                       u"Italiano", u"Nederlands", u"Polski",   u"Svenska"};
        combo.refresh();
        combo.set_current_index(0);
        owner.combo = &combo;
        ui::ControlButton ok(&form, u"btnOk", 2);
        form.impl().register_button_ok(&ok);
        combo.take_focus();
        SetForegroundWindow(form.window());
        say("ready");
        const ui::Point button =
            combo.button().position() + ui::Point{combo.button().size().x / 2, combo.size().y / 2};
        say("button " + screen_point(form.window(), button));
        say("below " +
            screen_point(form.window(), combo.position() + ui::Point{0, combo.size().y}));
        ui::Form::do_modal(&form);
        form.impl().unregister_button_ok(&ok);
        owner.combo = nullptr;
    }
    say("closed");
    return 0;
}
