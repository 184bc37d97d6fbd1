/*
 * Keeps the main page in step with the Document and turns clicks and menu choices into actions.
 * Document events arrive in on_event(), which sets the check mark, the text and what is enabled.
 * Page changes and exit are passed to the owning form through page_command(), while backup,
 * restore, button assignment and help are carried out here. The Document is fetched anew in each
 * handler and must exist whenever one runs.
 */
#include "app/pages/main_panel.h"

#include "app/document/document.h"
#include "app/pages/file_dialog.h"
#include "app/pages/form_buttons.h"
#include "app/pages/hardware_buttons.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form.h"
#include "ui/menus/menu_item.h"

namespace {

// Saving and restoring name the same kind of file alike.
constexpr char16_t kBackupFilter[] = u"Talkmesh Backup (*.vcb)";
constexpr char16_t kBackupPattern[] = u"*.vcb";

Document& document() {
    return *Document::instance();
}

} // namespace

// "manual.HTM" passes, since the extension is compared in lower case. "manual.exe" fails on its
// extension, and "..\manual.htm" and "c:manual.htm" fail on the separator or colon.
bool is_help_document_name(const std::u16string& name) {
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos)
        return false;
    const int dot = os::extension_pos(name);
    // Zero is refused as well, so a name that is nothing but an extension, such as ".htm", does
    // not pass.
    if (dot <= 0)
        return false;
    const std::u16string extension = liba::to_lower(name.substr(std::size_t(dot)));
    return extension == u".htm" || extension == u".html" || extension == u".txt";
}

MainPanel::MainPanel(ui::ControlContainer* form, const std::u16string& name, int kind)
    : ControlPanel(form, name, kind),
      menu_item(container(), u"Menu", u":)", 0, u"#smartphone_menu#"),
      ok_item(container(), u"Ok", u":)", 0, u"#smartphone_ok#"),
      chkMagic(container(), u"chkMagic", 0), btnRecognize(container(), u"btnRecognize", 0),
      btnCommands(container(), u"btnCommands", 0), btnSettings(container(), u"btnSettings", 0),
      frmMagic(container(), u"frmMagic", 0), frmRecognize(container(), u"frmRecognize", 0) {
    // The controls must show the present state before any event arrives, so the panel sends itself
    // one. on_event() takes a reference, hence the named variable.
    std::int32_t event = EVENT_MAGIC_STATE;
    on_event(event);
}

MainPanel::~MainPanel() = default;

void MainPanel::page_command(const std::u16string& command) {
    // Without an owning form the command is dropped silently.
    if (ui::Form* owner = form())
        owner->on_command(command);
}

void MainPanel::minimize_form() {
    if (ui::Form* owner = form())
        owner->minimize();
}

bool MainPanel::on_clicked(ui::Control* sender, const ui::PenClick& click) {
    if (sender == &chkMagic) {
        Document& d = document();
        // The click is stored as the user's wish, whereas on_event() draws the mark from
        // is_listening(). An unchanged wish causes no save. The new one must be in the Document
        // before update_magic_state(), which is given no argument.
        if (chkMagic.is_checked() != d.user_wants_magic) {
            d.user_wants_magic = chkMagic.is_checked();
            d.save_settings();
            d.update_magic_state();
        }
        return true;
    }
    if (sender == &btnRecognize) {
        page_command(u"Recognize");
        return true;
    }
    if (sender == &btnCommands) {
        page_command(u"Commands");
        return true;
    }
    if (sender == &btnSettings) {
        page_command(u"Settings");
        return true;
    }
    // This button has no member and is recognised by name; it minimises the form and leaves the
    // program running.
    if (sender && sender->name() == u"btnOk") {
        minimize_form();
        return true;
    }
    return ControlPanel::on_clicked(sender, click);
}

void MainPanel::on_event(std::int32_t& event) {
    // Hearing the magic word does the same as pressing btnRecognize; no control changes, so the
    // refresh below is skipped.
    if (event == EVENT_MAGIC_WORD) {
        page_command(u"Recognize");
        return;
    }
    if (event != EVENT_MAGIC_STATE)
        return;
    const Document& d = document();
    chkMagic.set_enabled(d.magic_enable);
    frmMagic.set_enabled(d.magic_enable);
    // Asked once, so the check mark and the text beside it cannot disagree.
    const bool listening = d.is_listening();
    chkMagic.set_checked(listening);
    frmMagic.set_text(d.get_text(listening ? u"Magic_is_on" : u"Magic_is_off"));
    // Recognition can be started from here only while tags exist.
    btnRecognize.set_enabled(d.tags_exist);
    frmRecognize.set_enabled(d.tags_exist);
}

bool MainPanel::on_menu_popup(ui::MenuItem& item) {
    if (item.id != u"Menu")
        return ControlPanel::on_menu_popup(item);
    const Document& d = document();
    ui::MenuItem backup(u"Backup_restore", d.get_text(u"Backup"));
    // With no commands there is nothing to back up, but restoring stays on offer, so the submenu
    // has at least one entry.
    if (!d.commands.empty())
        backup.children.add(ui::MenuItem(u"Backup_tags", d.get_text(u"Backup_tags")));
    backup.children.add(ui::MenuItem(u"Restore_tags", d.get_text(u"Restore_tags")));
    // Added only once its own entries are in place, as later changes to this local need not reach
    // the menu.
    item.children.add(backup);
    item.children.add(ui::MenuItem(u"Buttons", d.get_text(u"Buttons")));
    item.children.add_separator();
    item.children.add(ui::MenuItem(u"Help", d.get_text(u"Help")));
    item.children.add(ui::MenuItem(u"Exit", d.get_text(u"Exit")));
    return true;
}

bool MainPanel::on_command(const std::u16string& command) {
    // The names below are the ids given out in on_menu_popup(), plus "Ok" from the menu item.
    // Restore passes null as its last argument, so its success is not announced.
    if (command == u"Ok")
        minimize_form();
    else if (command == u"Backup_tags")
        file_command(document().get_text(u"SaveBackup"), true, &Document::backup,
                     u"BackupErrorCaption", u"BackupError", u"BackupDone");
    else if (command == u"Restore_tags")
        file_command(u"Talkmesh Restore", false, &Document::restore, u"RestoreErrorCaption",
                     u"RestoreError", nullptr);
    else if (command == u"Buttons")
        assign_buttons();
    else if (command == u"Help")
        open_help();
    else if (command == u"Exit")
        page_command(u"Exit");
    else
        return ControlPanel::on_command(command);
    return true;
}

void MainPanel::file_command(const std::u16string& title, bool save,
                             bool (Document::*act)(const std::u16string&), const char16_t* caption,
                             const char16_t* failed, const char16_t* done) {
    Document& d = document();
    FileDialog dialog(title, save);
    dialog.add_filter(kBackupFilter, kBackupPattern);
    // Selecting the one filter just added gives index 1 and the default extension "vcb", so a
    // typed "tags" becomes "tags.vcb".
    const std::u16string path = dialog.show(form(), kBackupFilter);
    // Cancelling and a failed dialog look alike here: the Document is not touched and no message
    // appears.
    if (path.empty())
        return;
    const HWND owner = form() ? form()->window() : nullptr;
    if (!(d.*act)(path))
        ui::show_message_box(owner, d.get_text(caption), d.get_text(failed));
    else if (done)
        ui::show_message_box(owner, d.get_text(caption), d.get_text(done) + u"\n" + path);
}

void MainPanel::assign_buttons() {
    // The quotes keep a program folder with spaces in one piece, and "recognize" stays outside
    // them as the argument. is_our_command() strips the opening quote before it compares folders.
    const std::u16string launcher =
        u"\"" + os::expand_path(u"%app_path%/TalkmeshCommands.exe") + u"\" recognize";
    // The buttons are enumerated at each opening, so the form starts from what the device holds
    // now. It lives on the stack, which suits a modal run that ends before this function returns.
    FormButtons buttons(form(), properties(), enumerate_hardware_buttons(), launcher);
    ui::Form::do_modal(&buttons);
}

void MainPanel::open_help() {
    const std::u16string name = document().get_text(u"Help_link");
    // The language file is the user's to change: it may name no program or other folder.
    if (!is_help_document_name(name)) {
        // A refused name is only logged; the user sees no message and nothing is started.
        os::log_stream() << u"MainPanel: no help document named " << name << u"\n";
        return;
    }
    os::execute_file(os::join_path(u"%app_path%", name), u"");
}
