#include "app/program/start_up.h"

#include "app/document/document.h"
#include "app/program/command_line.h"
#include "app/program/form_main.h"
#include "foundation/application.h"
#include "foundation/log.h"
#include "ui/draw/display_info.h"

#include "platform/dialog.h"

#include <memory>

namespace {

// Runs from the Document's creation to the main form's end.
void run_document(const std::u16string& command_line) {
    auto document = std::make_unique<Document>();
    const ui::DisplayInfo display;
    const ui::Point screen{display.width, display.height};
    document->properties.load_skin(kSkinPath, screen, ui::Point{0, 0});
    document->load_settings();
    if (!document->properties.skin_fits(kSkinName, screen)) {
        MessageBoxW(nullptr, document->get_text(u"Skin_not_found").c_str(),
                    document->get_text(u"Warning").c_str(), MB_OK);
        return;
    }
    document->load_commands();
    document->build_available();
    auto form = std::make_unique<FormMain>(&document->properties);
    // Without its window no later start could find this one and hand its line over: it would
    // start a second Talkmesh.
    if (!form->window())
        os::gluck(u"run_document()", u"The main window could not be made");
    // From now on a later start finds the main window and hands its line over.
    os::Application::release_instance_mutex();
    process_command_string(*form, command_line);
    // Started with the device ("auto"), the program runs behind whatever is in front: its new
    // window took the front as it was made.
    if (parse_command_line(command_line_text(command_line)).action == CommandLineAction::Nothing)
        form->minimize();
    ui::Form::do_modal(form.get());
    form.reset();
    document.reset();
}

} // namespace

int run_talkmesh(HINSTANCE instance, const std::u16string& command_line) {
    auto application = std::make_unique<os::Application>(instance, kProgramName);
    os::log_stream() << u"Cmd={" << command_line << u"}\n";
    if (!os::Application::show_running_instance_open_bracket(command_line, kProgramName))
        run_document(command_line);
    application.reset();
    return 0;
}
