/*
 * Ties the check boxes and the language list of the settings page to the Document, with no
 * separate apply step: a click or a choice writes the setting and saves it straight away. Boxes
 * that need nothing more go through one table, which the constructor reads to show the settings
 * and on_clicked() reads to store them. The autorun box is the exception, as its state is not a
 * setting but the existence of a shortcut file. Leaving the page only sends "Main" to the form.
 */
#include "app/pages/settings_panel.h"

#include "app/document/document.h"

#include "foundation/file_info.h"
#include "foundation/file_walk.h"
#include "foundation/path.h"
#include "ui/forms/form.h"
#include "ui/forms/wait_cursor.h"

#include "platform/shell.h"

#include <algorithm>
#include <vector>

namespace {

Document& document() {
    return *Document::instance();
}

// The boxes that store their state in a setting of the Document as it is, changed or not.
struct PlainBox {
    ui::ControlCheck SettingsPanel::*box;
    bool Document::*setting;
};

// A box listed here is both initialised and stored without further code. chkMagicSensitivity is
// left out because a change to it must also reload the magic tags.
constexpr PlainBox kPlainBoxes[] = {
    {&SettingsPanel::chkMagicOnlyExternalPower, &Document::magic_only_external_power},
    {&SettingsPanel::chkDetectIncoming, &Document::detect_incoming},
    {&SettingsPanel::chkPlaySounds, &Document::play_sound},
    {&SettingsPanel::chkPlayCommand, &Document::play_commands},
    {&SettingsPanel::chkConfirmation, &Document::wait_confirmation},
};

// The shortcut's command line: the program, quoted, and "auto".
std::u16string autorun_target() {
    // The quotes keep a program path with spaces in one piece. parse_command_line() compares the
    // whole text with "auto", so nothing may follow that word.
    return u"\"" + os::expand_path(u"%app_full_name%") + u"\" auto";
}

// Both paths are expanded first, since the prefix test needs the real folders and not the
// placeholders.
bool installed_below_program_files() {
    return os::is_path_prefix(os::expand_path(u"%program_files%"), os::expand_path(u"%app_path%"));
}

} // namespace

SettingsPanel::SettingsPanel(ui::ControlContainer* form, const std::u16string& name, int kind)
    : ControlPanel(form, name, kind), ok_item(container(), u"Ok", u":)", 0, u"#smartphone_ok#"),
      labAutoRun(container(), u"labAutoRun", 0), chkAutoRun(container(), u"chkAutoRun", 0),
      chkMagicOnlyExternalPower(container(), u"chkMagicOnlyExternalPower", 0),
      chkMagicSensitivity(container(), u"chkMagicSensitivity", 0),
      chkDetectIncoming(container(), u"chkDetectIncoming", 0),
      chkPlaySounds(container(), u"chkPlaySounds", 0),
      chkPlayCommand(container(), u"chkPlayCommand", 0),
      chkConfirmation(container(), u"chkConfirmation", 0),
      cmbLanguage(container(), u"cmbLanguage", 0) {
    // A program on a storage card is not there when the device starts: its shortcut would
    // start nothing.
    const bool installed = installed_below_program_files();
    if (!installed && has_autorun())
        set_autorun(false);
    // Read from the file after the removal above, so a shortcut that could not be deleted still
    // shows as checked, though the box is disabled.
    chkAutoRun.set_checked(has_autorun());
    chkAutoRun.set_enabled(installed);
    labAutoRun.set_enabled(installed);

    const Document& d = document();
    for (const PlainBox& plain : kPlainBoxes)
        (this->*plain.box).set_checked(d.*plain.setting);
    chkMagicSensitivity.set_checked(d.magic_sensitivity);
    fill_language_list();
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::read_properties() {
    ControlPanel::read_properties();
    fill_language_list();
}

// Reports no failure; a caller that needs the outcome asks has_autorun() afterwards, as
// on_clicked() does.
void SettingsPanel::set_autorun(bool on) {
    const std::u16string shortcut = os::expand_path(kAutorunShortcut);
    if (on)
        SHCreateShortcut(shortcut.c_str(), autorun_target().c_str());
    else
        os::delete_file(shortcut);
}

// Only the existence of the file counts; where the shortcut points is not looked at.
bool SettingsPanel::has_autorun() {
    return os::FileInfo(os::expand_path(kAutorunShortcut)).exists();
}

// Page switching belongs to the main form, so the command goes there; a panel without a form does
// nothing.
void SettingsPanel::page_command(const std::u16string& command) {
    if (ui::Form* owner = form())
        owner->on_command(command);
}

bool SettingsPanel::on_clicked(ui::Control* sender, const ui::PenClick& click) {
    Document& d = document();
    if (sender == &chkAutoRun) {
        // The box already has its new state when the click arrives. The shortcut is touched only
        // if the file disagrees with it.
        if (chkAutoRun.is_checked() != has_autorun())
            set_autorun(chkAutoRun.is_checked());
        // A shortcut that could not be made or removed is not shown as the user's choice.
        chkAutoRun.set_checked(has_autorun());
        return true;
    }
    if (sender == &chkMagicSensitivity) {
        // Reloading the tags is done only for a real change, and after the setting is stored, so
        // that the new value is in place when they are loaded.
        if (chkMagicSensitivity.is_checked() != d.magic_sensitivity) {
            d.magic_sensitivity = chkMagicSensitivity.is_checked();
            d.save_settings();
            d.load_magic_tags();
        }
        return true;
    }
    for (const PlainBox& plain : kPlainBoxes) {
        if (sender == &(this->*plain.box)) {
            d.*plain.setting = (this->*plain.box).is_checked();
            d.save_settings();
            return true;
        }
    }
    // The skin's OK button has no member here, so it is told by its name; the "Ok" menu command in
    // on_command() does the same.
    if (sender && sender->name() == u"btnOk") {
        page_command(u"Main");
        return true;
    }
    return ControlPanel::on_clicked(sender, click);
}

bool SettingsPanel::on_command(const std::u16string& command) {
    if (command == u"Ok") {
        page_command(u"Main");
        return true;
    }
    return ControlPanel::on_command(command);
}

bool SettingsPanel::on_dropdown(ui::Control* sender) {
    if (sender == &cmbLanguage) {
        on_language_chosen();
        return true;
    }
    return ControlPanel::on_dropdown(sender);
}

void SettingsPanel::fill_language_list() {
    cmbLanguage.items.clear();
    os::FileCollector files(os::FileCollector::FILES);
    os::walk_directory(files, u"%app_path%", u"*.lng", u"*", false);
    std::vector<std::u16string> paths = files.result();
    // Ordinal: the same order on every device, whatever its language.
    std::sort(paths.begin(), paths.end());
    const std::u16string& language = document().language;
    // Stays 0 if no file matches the Document's language: the first entry is then shown as current
    // while the Document keeps its own value. With "Dansk" and "English" in the list and "English"
    // set, the second push makes the size 2 and current 1.
    int current = 0;
    for (const std::u16string& path : paths) {
        cmbLanguage.items.push_back(os::base_name(path));
        if (cmbLanguage.items.back() == language)
            current = int(cmbLanguage.items.size()) - 1;
    }
    cmbLanguage.refresh();
    cmbLanguage.set_current_index(current);
}

void SettingsPanel::on_language_chosen() {
    // An index outside the list means that nothing is chosen, and the language stays.
    const int index = cmbLanguage.current_index();
    if (index < 0 || index >= int(cmbLanguage.items.size()))
        return;
    // The item is the file's name without its extension already: "English.v2" is the file
    // "English.v2.lng".
    const std::u16string name = cmbLanguage.items[std::size_t(index)];
    Document& d = document();
    // Choosing the current language again would cost a full reload for nothing.
    if (name == d.language)
        return;
    // Shows the wait cursor until the function returns, so it covers the load, the save and the
    // rebuild.
    const ui::WaitCursor wait;
    // Set before the load: a reload that reaches read_properties() refills the list and looks for
    // this value to mark the current entry. That refill also clears the items, which is why the
    // name was copied out of them.
    d.language = name;
    d.properties.load_language(os::join_path(u"%app_path%", name + u".lng"));
    d.save_settings();
    d.build_available();
}
