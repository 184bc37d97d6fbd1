// A program that shows one skinned form on the device, for the form's device test. The skin
// "\skins\default\default.skin" of the device root holds the form "FormDemo". It says "ready"
// once the form is up, "ok" when the title bar's OK button reaches the form's OK button, and
// "closed" when the form's loop has ended.
#include "platform/window.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/draw/display_info.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <cstdio>
#include <string>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Hears what the form passes on: the OK button's click closes it.
class Owner : public ui::ControlEvents {
public:
    ui::Form* form = nullptr;
    bool on_clicked(ui::Control*, const ui::PenClick&) override {
        say("ok");
        if (form)
            form->close();
        return true;
    }

protected:
    ControlEvents* event_target() const override { return nullptr; }
};

} // namespace

int main() {
    ui::DisplayInfo display;
    ui::Point origin, work;
    ui::work_area(origin, work, false, ui::is_smartphone());
    ui::Properties properties(u"\\skins\\default\\default.skin", {display.width, display.height},
                              work);
    Owner owner;
    ui::Form form(nullptr, &properties, u"FormDemo", &owner);
    owner.form = &form;
    SetWindowTextW(form.window(), u"Form demo");
    ui::ControlButton ok(&form, u"btnOk", 2);
    form.impl().register_button_ok(&ok);
    SetForegroundWindow(form.window());
    say("ready");
    ui::Form::do_modal(&form);
    form.impl().unregister_button_ok(&ok);
    say("closed");
    return 0;
}
