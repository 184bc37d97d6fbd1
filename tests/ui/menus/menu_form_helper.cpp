// A program that shows one skinned form with a menu bar on the device, for the menu bars' device
// test. The skin "\skins\default\default.skin" of the device root holds the form "FormDemo". The
// form's items are "Done" (the left key) and "Quit" (the right key). It says "ready" once the bar
// is up, "command <id>" for every command an item receives, and "closed" when the form has ended
// (after "Quit").
#include "platform/message.h"
#include "platform/window.h"
#include "ui/controls/control.h"
#include "ui/draw/display_info.h"
#include "ui/forms/form.h"
#include "ui/menus/control_menu_item.h"
#include "ui/menus/menu_item_provider.h"
#include "ui/menus/menu_manager.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <cstdio>
#include <string>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Owner : public ui::ControlEvents {
public:
    ui::Form* form = nullptr;
    bool on_command(const std::u16string& command) override {
        say("command " + std::string(command.begin(), command.end()));
        if (command == u"quit" && form)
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
    SetWindowTextW(form.window(), u"Menu demo");
    ui::ControlMenuMainImpl menu_main(&form, u"menuMain", 2);
    ui::ControlMenuItem done(&form, u"done", u"Done", 1, ui::kGroupOk);
    ui::ControlMenuItem quit(&form, u"quit", u"Quit", 2, u"");
    SetForegroundWindow(form.window());
    form.menu_manager().rebuild(form);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    say("ready");
    ui::Form::do_modal(&form);
    say("closed");
    return 0;
}
