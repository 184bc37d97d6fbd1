// Carrying out a recognised command: the magic word switched off, a contact dialled, a system
// action, a program, document or shortcut of the Start menu opened, or a macro replayed.
#include "app/document/available_commands.h"
#include "app/document/document.h"
#include "app/document/power.h"
#include "app/document/questions.h"
#include "app/document/system_actions.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form.h"

#include "platform/window.h"

namespace {

constexpr const char16_t* kRecorderKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Stepcaster";
constexpr const char16_t* kRecorderProgram = u"Stepcaster.exe";
constexpr const char16_t* kRecorderCabinet = u"ZarniStepcaster_pocket.CAB";

// The action is the link with the system prefix already cut off. It must match one of these words
// exactly; anything else does nothing.
void perform_system_command(const std::u16string& action, ui::Form* main_form, HWND active_task) {
    if (action == u"today")
        show_today();
    else if (action == u"back light")
        open_back_light_settings(device_model());
    else if (action == u"display")
        toggle_display(main_form);
    else if (action == u"memory settings")
        run_control_panel(u"cplmain.cpl", 4, 0);
    else if (action == u"power settings")
        open_power_settings(device_model());
    else if (action == u"rotate screen")
        rotate_screen();
    else if (action == u"close active task")
        close_active_task(active_task);
}

} // namespace

// start_recording calls this first, so "close active task" is aimed at the window that was in
// front when the utterance began, not at the one in front when the command is carried out.
void Document::remember_active_task() {
    active_task_ = GetForegroundWindow();
}

std::u16string Document::macro_recorder_dir() {
    std::u16string dir;
    if (!os::reg_read_string(kRecorderKey, u"InstallDir", dir))
        return u"";
    return dir;
}

bool Document::can_execute(const Command& command) {
    Command target;
    return executable_target(command, target);
}

// The given command serves only to find its counterpart among what the device offers now; the
// caller acts on that counterpart. Target may already be filled when the answer is false, so it is
// to be used only after true.
bool Document::executable_target(const Command& command, Command& target) {
    const std::vector<Command> offered = collect_available(command.type);
    std::size_t index = 0;
    if (!find_command(offered, command, index))
        return false;
    target = offered[index];
    // The checks below are chosen by type, so a match of another type would be judged by the wrong
    // rule.
    if (target.type != command.type)
        return false;
    switch (target.type) {
    case TYPE_APPLICATION:
        // An application is either a system action or something under the Start menu folder; a
        // link to a program elsewhere is refused even if it was found in the list.
        return liba::starts_with(target.link, kSystemCommandsPrefix) ||
               os::is_path_prefix(start_menu_dir(), target.link);
    case TYPE_MACROS:
        // The name comes from the shortcut found there, never from the stored command, and goes
        // between quotes on the recorder's command line.
        return is_macro_link(target.link, macro_recorder_dir()) && is_macro_name(target.name);
    default:
        return true;
    }
}

// Returns 0 on every path, refused commands included, so the result does not tell whether anything
// was done. The form may be null; message boxes then have no owner.
std::int32_t Document::execute(ui::Form* main_form, const Command& command) {
    HWND main_window = main_form ? main_form->window() : nullptr;
    Command target;
    if (!executable_target(command, target)) {
        os::log_stream() << "Document::execute: not offered by the device: " << command.link
                         << "\n";
        return 0;
    }
    switch (target.type) {
    case TYPE_MAGIC:
        if (target.link == u"magic commands/off") {
            os::log_stream() << "magic commands off\n";
            // The wish is cleared before update_magic_state reads it to switch listening. If the
            // state is held or an utterance is being recorded, the switch waits, but the setting
            // is already saved.
            user_wants_magic = false;
            save_settings();
            update_magic_state();
        }
        break;
    case TYPE_CONTACT:
        os::log_stream() << "Command::contact " << target.link << "\n";
        if (!make_phone_call(target.link))
            ui::post_message_box(main_window, get_text(u"Warning"),
                                 get_text(u"Call_failed") + u"\n" + target.link);
        break;
    case TYPE_APPLICATION: {
        os::log_stream() << "Command::application " << target.link << "\n";
        const std::u16string prefix = kSystemCommandsPrefix;
        // A link made of the prefix and "today" reaches perform_system_command as plain "today".
        if (liba::starts_with(target.link, prefix))
            perform_system_command(target.link.substr(prefix.size()), main_form, active_task_);
        else
            os::execute_file(target.link, u"");
        break;
    }
    case TYPE_MACROS:
        os::log_stream() << "Command::macros " << target.name << "\n";
        execute_macro(main_form, target);
        break;
    default:
        break;
    }
    return 0;
}

void Document::execute_macro(ui::Form* main_form, const Command& target) {
    // Looked up before the form is minimised, so the form stays in view when there is no recorder
    // to start.
    const std::u16string recorder = find_macro_recorder(main_form ? main_form->window() : nullptr);
    if (recorder.empty())
        return;
    if (main_form)
        main_form->minimize();
    // The quotes keep a name such as My macro together as one argument. They hold only because
    // executable_target has passed the name through is_macro_name.
    os::execute_file(recorder, u"\"" + target.name + u"\"");
}

// Gives the recorder's full path, or an empty string when it is not installed. The answer is also
// empty after the user agrees to install it: the cabinet is only started here, and the macro is
// not replayed by this call.
std::u16string Document::find_macro_recorder(HWND owner) {
    const std::u16string dir = macro_recorder_dir();
    // Without a folder the bare name would be looked for wherever the platform looks.
    if (!dir.empty()) {
        const std::u16string path = os::join_path(dir, kRecorderProgram);
        if (os::FileInfo(path).exists())
            return path;
    }
    const std::u16string message = get_text(u"Message_no_stepcaster");
    const std::u16string cabinet = os::join_path(u"%app_path%", kRecorderCabinet);
    if (os::FileInfo(cabinet).exists()) {
        if (ask_yes_no(owner, get_text(u"Warning"), message + u". " + get_text(u"Install")))
            os::execute_file(cabinet, u"");
    } else {
        ui::post_message_box(owner, get_text(u"Warning"), message);
    }
    return u"";
}

bool Document::delete_macro(Command& command) {
    // Only a shortcut of the recorder's folder and the macro file beside it, whatever the
    // command says.
    if (command.type != TYPE_MACROS || !is_macro_link(command.link, macro_recorder_dir()))
        return false;
    // Copied first because delete_command works on the caller's object and erases from the list;
    // if the command is an entry of that list, its link would no longer be this one.
    const std::u16string shortcut = command.link;
    delete_command(command);
    os::delete_file(shortcut);
    // For Foo.lnk this is Foo.zsc in the same folder.
    os::delete_file(os::strip_extension(shortcut) + u".zsc");
    return true;
}
