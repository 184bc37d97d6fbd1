// A program that shows the test skin's edit on the device, for the edit's device test; its clock
// stands still, so the caret always shows. "form": the skinned edit, focused, until the title
// bar's OK closes the form. "dialog": a dialog with a platform "EDIT" over the form, until Enter.
// It says "ready" once up and "text=..." with the edit's text when it ends.
#include "platform/dialog.h"
#include "platform/shell.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "tests/platform/dialog_template_builder.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/control_edit.h"
#include "ui/draw/display_info.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"
#include "ui/skin/platform_kind.h"
#include "ui/skin/properties.h"

#include <cstdio>
#include <string>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Hears what the form passes on: the OK button's click closes it.
class Owner : public ui::ControlEvents {
public:
    ui::Form* form = nullptr;
    bool on_clicked(ui::Control* sender, const ui::PenClick&) override {
        if (form && sender && sender->name() == u"btnOk")
            form->close();
        return true;
    }

protected:
    ControlEvents* event_target() const override { return nullptr; }
};

constexpr int kNameId = 1000;

INT_PTR name_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG};
        SHInitDialog(&info);
        say("ready");
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            WCHAR name[64] = {};
            GetDlgItemTextW(dialog, kNameId, name, 64);
            say("text=" + narrow(name));
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "form" && mode != "dialog") {
        std::fprintf(stderr, "usage: edit_device_helper form|dialog\n");
        return 2;
    }
    PlatformTest_UseTestClock(1000);
    ui::DisplayInfo display;
    ui::Point origin, work;
    ui::work_area(origin, work, false, ui::is_smartphone());
    ui::Properties properties(u"\\skins\\default\\default.skin", {display.width, display.height},
                              work);
    Owner owner;
    ui::Form form(nullptr, &properties, u"FormEdit", &owner);
    owner.form = &form;
    SetWindowTextW(form.window(), u"Edit demo");
    ui::ControlEdit edit(&form, u"edit", 0);
    SetForegroundWindow(form.window());
    if (mode == "dialog") {
        dialog_test::TemplateBuilder t(WS_VISIBLE | DS_SETFONT, 0, 0, 0, 240, 200, u"Macro name");
        t.item(0x0082, u"Enter the name:", 0, WS_CHILD | WS_VISIBLE, 10, 12, 220, 16);
        t.item(0x0081, u"Macro", kNameId,
               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 32, 220, 22);
        DialogBoxIndirectParamW(nullptr, t.get(), form.window(), name_dialog, 0);
        return 0;
    }
    ui::ControlButton ok(&form, u"btnOk", 2);
    form.impl().register_button_ok(&ok);
    edit.take_focus();
    say("ready");
    ui::Form::do_modal(&form);
    form.impl().unregister_button_ok(&ok);
    say("text=" + narrow(edit.text()));
    return 0;
}
