/*
 * Finds the device's buttons, reads what each runs, and replaces that command while keeping the
 * old one to give back. A Pocket PC button lives in a registry key: the default value is its
 * command and "ResetCmd" the saved one. A Smartphone hold key is a shortcut file, with its saved
 * command in the program's own registry key. An empty `key` is what makes the methods of
 * ButtonItem take the shortcut path.
 */
#include "app/pages/hardware_buttons.h"

#include "app/pages/shell_icon.h"

#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/shortcut_file.h"
#include "ui/skin/platform_kind.h"

#include "platform/shell.h"

#include <algorithm>

namespace {

struct HoldKey {
    const char16_t* name;
    const char16_t* file;
};

constexpr HoldKey kHoldKeys[] = {
    {u"Hold Home", u"Long_HOME"},
    {u"Hold Camera", u"Long_CAMERA"},
    {u"Hold Comm Manager", u"Long_POC"},
    {u"Hold Volume Up", u"Long_VolUp"},
};

// Only the opening quote goes: "\App\x.exe" recognize in quotes keeps its closing one, which does
// not matter to a test of the path's beginning.
std::u16string unquoted(const std::u16string& text) {
    return !text.empty() && (text[0] == u'"' || text[0] == u'\'') ? text.substr(1) : text;
}

// A hold key's shortcut keeps only the command it runs: the one it ran before Talkmesh took it
// is kept here, by the shortcut's name, for the removal to give back.
constexpr const char16_t* kSavedHoldKeys =
    u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh\\HoldKeys";

// Reading, assigning and resetting all derive the value name here, so they meet at the same saved
// command.
std::u16string saved_name(const std::u16string& shortcut) {
    return os::base_name(shortcut);
}

std::u16string program_folder() {
    return os::expand_path(u"%app_path%");
}

} // namespace

bool button_less(const ButtonItem& a, const ButtonItem& b) {
    return os::normalize_path(a.name) < os::normalize_path(b.name);
}

bool is_our_command(const std::u16string& folder, const std::u16string& command) {
    if (folder.empty())
        return true;
    if (command.empty())
        return false;
    return os::is_path_prefix(unquoted(folder), unquoted(command));
}

void ButtonItem::read() {
    // A shortcut supplies neither name nor icon; the name was set from kHoldKeys before this call.
    if (key.empty()) {
        command = os::read_shortcut_command(shortcut);
        os::reg_read_string(kSavedHoldKeys, saved_name(shortcut), previous_command);
        return;
    }
    os::reg_read_string(key, u"Name", name);
    // An empty value name addresses the key's default value.
    os::reg_read_string(key, u"", command);
    os::reg_read_string(key, u"ResetCmd", previous_command);
    load_icon();
}

void ButtonItem::load_icon() {
    icon.reset();
    std::u16string value;
    if (!os::reg_read_string(key, u"Icon", value) || value.empty())
        return;
    // For "file.exe,3" the part before the last comma is tried first and the index is not used.
    // The whole value is the fallback, which also covers a path that itself contains a comma.
    const std::size_t comma = value.rfind(u',');
    int kind = SHELL_ICON_NONE;
    HICON found = nullptr;
    if (comma != std::u16string::npos) {
        found = small_shell_icon(os::expand_path(value.substr(0, comma)), &kind);
        // An icon of kind SHELL_ICON_NONE counts as not found, and has to be destroyed here
        // because no owner has taken it yet.
        if (found && kind == SHELL_ICON_NONE) {
            DestroyIcon(found);
            found = nullptr;
        }
    }
    if (!found)
        found = small_shell_icon(os::expand_path(value));
    if (found)
        icon.reset(found, DestroyIcon);
}

void ButtonItem::assign_command(const std::u16string& new_command) {
    os::log_stream() << u"assign:" << new_command << u"\n";
    // A button already running one of this program's commands keeps the command saved before
    // it was taken, or removal would give back one of ours.
    const bool keep_saved = !previous_command.empty() && is_our_command(program_folder(), command);
    // Suppose a button runs calc.exe. The first assignment saves calc.exe; a second one finds a
    // command of this program in place and keeps calc.exe instead of saving the first assignment's
    // command.
    const std::u16string saved = keep_saved ? previous_command : command;
    if (!key.empty()) {
        // The old command is recorded before the default value is overwritten, so a stop between
        // the two writes does not lose it.
        os::reg_write_string(key, u"ResetCmd", saved);
        os::reg_write_string(key, u"", new_command);
        os::reg_flush();
    } else if (!shortcut.empty()) {
        // The shortcut is about to be deleted, so its command goes to the registry and is flushed
        // first.
        os::reg_write_string(kSavedHoldKeys, saved_name(shortcut), saved);
        os::reg_flush();
        os::delete_file(shortcut);
        SHCreateShortcut(os::expand_path(shortcut).c_str(), new_command.c_str());
    }
    previous_command = saved;
    command = new_command;
    ours = is_our_command(program_folder(), command);
}

void ButtonItem::reset_command() {
    if (!key.empty()) {
        // The two values trade places. If the restored command lies outside the program folder,
        // the next assign_command() overwrites "ResetCmd" with it. A button that ran nothing gets
        // its empty command back.
        os::reg_write_string(key, u"ResetCmd", command);
        os::reg_write_string(key, u"", previous_command);
        os::reg_flush();
    } else if (!shortcut.empty()) {
        os::delete_file(shortcut);
        os::reg_write_string(kSavedHoldKeys, saved_name(shortcut), u"");
        os::reg_flush();
    }
    command = previous_command;
    previous_command.clear();
    ours = is_our_command(program_folder(), command);
}

std::vector<ButtonItem> enumerate_hardware_buttons(bool smartphone) {
    std::vector<ButtonItem> items;
    const std::u16string folder = program_folder();
    if (!smartphone) {
        for (const std::u16string& subkey : os::reg_subkeys(kShellKeys)) {
            ButtonItem item;
            item.key = std::u16string(kShellKeys) + u"\\" + subkey;
            items.push_back(item);
        }
        for (ButtonItem& item : items) {
            item.read();
            // This needs the command that read() has just filled in; before that it would be
            // empty.
            item.ours = is_our_command(folder, item.command);
        }
        // Buttons with equal names keep the order in which the registry listed them.
        std::stable_sort(items.begin(), items.end(), button_less);
        return items;
    }
    for (const HoldKey& hold : kHoldKeys) {
        const std::u16string path = u"%windows%/" + std::u16string(hold.file) + u".lnk";
        // Assigning replaces the shortcut, so a hold key is offered only if its file exists and
        // opens for writing. The File is a temporary, gone before read() turns to the same
        // shortcut.
        if (!os::FileInfo(path).exists() || !os::File(path, os::File::READ_WRITE).is_open())
            continue;
        ButtonItem item;
        item.name = hold.name;
        item.shortcut = path;
        item.read();
        item.ours = is_our_command(folder, item.command);
        items.push_back(item);
    }
    return items;
}

std::vector<ButtonItem> enumerate_hardware_buttons() {
    return enumerate_hardware_buttons(ui::is_smartphone());
}
