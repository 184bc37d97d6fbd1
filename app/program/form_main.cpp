#include "app/program/form_main.h"

#include "app/document/document.h"
#include "app/program/command_line.h"
#include "app/program/start_up.h"
#include "foundation/log.h"
#include "ui/draw/display_info.h"
#include "ui/forms/form_impl.h"
#include "ui/skin/properties.h"

FormMain::FormMain(ui::Properties* properties)
    : ui::Form(nullptr, properties, u"FormMain", nullptr), menu_(this, u"menuMain", 0),
      main_page_(this, u"panelMain", 0), recognition_page_(this, u"panelRecognizing", 0),
      commands_page_(this, u"panelCommands", 0), settings_page_(this, u"panelSettings", 0) {
    show_panel(main_page());
}

FormMain::~FormMain() = default;

void FormMain::reload_from_skin() {
    ui::Form::reload_from_skin();
    // The skin's texts replaced the listening state the main page showed.
    std::int32_t event = EVENT_MAGIC_STATE;
    main_page_.on_event(event);
}

void FormMain::show_panel(ui::ControlPanel& page) {
    ui::ControlPanel* const pages[] = {&main_page(), &recognition_page(), &commands_page(),
                                       &settings_page()};
    bool page_went = false;
    for (ui::ControlPanel* each : pages) {
        page_went = page_went || (each != &page && each->is_visible());
        each->set_visible(each == &page);
    }
    // A soft-key menu opened for the page that went would act on a page no longer there.
    if (page_went)
        close_popups();
}

bool FormMain::on_command(const std::u16string& command) {
    if (command == u"Main") {
        show_panel(main_page());
    } else if (command == u"Recognize") {
        // Shown again while it runs, the page restarts and comes back to the main page.
        const char16_t* back = commands_page().is_visible()   ? u"Commands"
                               : settings_page().is_visible() ? u"Settings"
                                                              : u"Main";
        recognition_page_.start(back);
        show_panel(recognition_page());
    } else if (command == u"Commands") {
        show_panel(commands_page());
    } else if (command == u"Settings") {
        show_panel(settings_page());
    } else if (command == u"#ScreenResolution#") {
        load_skin_for_screen();
    } else if (command == u"Exit") {
        exit_chosen_ = true;
        close();
    } else {
        return false;
    }
    return true;
}

void FormMain::load_skin_for_screen() {
    const ui::DisplayInfo display;
    const ui::Point screen{display.width, display.height};
    ui::Properties* skin = properties();
    if (!skin || !skin->skin_fits(kSkinName, screen)) {
        os::log_stream() << u"FormMain: the skin has no layout for " << display.width << u"x"
                         << display.height << u"\n";
        return;
    }
    // Every form hears of the new skin and reads itself again; the window takes its new size.
    skin->load_skin(kSkinPath, screen, ui::Point{0, 0});
}

void FormMain::on_command_line(const std::u16string& text) {
    process_command_string(*this, text);
}

void process_command_string(FormMain& form, const std::u16string& raw) {
    const std::u16string text = command_line_text(raw);
    os::log_stream() << u"process_command_string " << text << u"\n";
    const CommandLine line = parse_command_line(text);
    Document& document = *Document::instance();
    switch (line.action) {
    case CommandLineAction::Nothing:
        return;
    case CommandLineAction::Recognize:
        // Handed over by the Today item while the window is hidden, the page must be seen: it
        // asks the user to speak and to confirm.
        form.on_command(u"Recognize");
        break;
    case CommandLineAction::Magic:
        document.user_wants_magic = line.magic_on;
        document.save_settings();
        document.update_magic_state();
        return;
    case CommandLineAction::Contact:
        form.show_panel(form.commands_page());
        document.selected_type = TYPE_CONTACT;
        document.build_available();
        if (line.has_contact_id)
            form.commands_page().select_contact(line.contact_id);
        break;
    case CommandLineAction::Front:
        break;
    }
    form.impl().bring_to_front();
    form.show(true);
}
