// The available commands of the selected type and their order.
#include "app/document/available_commands.h"
#include "app/document/document.h"
#include "app/document/text_helpers.h"

#include "foundation/file_walk.h"
#include "foundation/path.h"
#include "foundation/text.h"

#include "platform/shell.h"

#include <algorithm>

namespace {

constexpr const char16_t* kShortcutPattern = u"*.lnk";

// Goes by the link alone and ignores the type, so command_less tests the types itself before it
// asks.
bool is_system_command(const Command& command) {
    return liba::starts_with(command.link, kSystemCommandsPrefix);
}

// Compares in lower case, so "Mail.LNK" counts as well. The length test comes first because size()
// - 4 would wrap around for a shorter text and compare would throw.
bool ends_with_lnk(const std::u16string& path) {
    const std::u16string lower = liba::to_lower(path);
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, u".lnk") == 0;
}

} // namespace

// Both commands must come from a list of one type, as collect_available builds it. With mixed
// types the system rule would hold for some pairs only and the order could run in a circle: system
// action "z" before program "a", "a" before magic word "m", and "m" before "z" again.
bool command_less(const Command& a, const Command& b) {
    if (a.link.empty() != b.link.empty())
        return a.link.empty();
    if (a.voice.empty() != b.voice.empty())
        return !a.voice.empty();
    if (a.type == TYPE_APPLICATION && b.type == TYPE_APPLICATION &&
        is_system_command(a) != is_system_command(b))
        return is_system_command(a);
    return a.name < b.name;
}

std::vector<std::u16string> collect_command_files(const std::u16string& folder, bool sub_folders) {
    // No folder means no commands. start_menu_dir gives an empty text when the expansion fails,
    // and the page then still shows its fixed entries.
    if (folder.empty())
        return {};
    os::FileCollector collector(sub_folders ? os::FileCollector::FILES_RECURSIVE
                                            : os::FileCollector::FILES);
    os::walk_directory(collector, folder, kShortcutPattern, u"*", false);
    std::vector<std::u16string> files = collector.result();
    // Whatever order the file system lists in, the list is built the same way every time.
    std::sort(files.begin(), files.end(), [](const std::u16string& a, const std::u16string& b) {
        // Lower case decides first, so "a.lnk" comes before "B.lnk" although 'B' has the smaller
        // code. Paths that differ in case alone fall back to the exact comparison, which keeps
        // their order fixed too.
        const std::u16string la = liba::to_lower(a);
        const std::u16string lb = liba::to_lower(b);
        return la != lb ? la < lb : a < b;
    });
    // Directly in the folder only shortcuts count, however loosely the file system matches.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const std::u16string& f) {
                                   // A file is dropped when both tests hold: it is no shortcut and
                                   // its parent is the folder itself. With sub-folders,
                                   // "readme.txt" directly in the folder goes, while
                                   // "games/readme.txt" stays.
                                   return !ends_with_lnk(f) &&
                                          os::paths_equal(os::parent_dir(f), folder);
                               }),
                files.end());
    return files;
}

std::u16string start_menu_dir() {
    std::u16string folder;
    if (!os::try_expand_path(u"%start_menu%", folder))
        return u"";
    return folder;
}

// An empty recorder folder is refused before the paths are compared, so without a recorder no link
// counts as a macro.
bool is_macro_link(const std::u16string& link, const std::u16string& recorder_dir) {
    if (recorder_dir.empty() || link.empty() || !ends_with_lnk(link))
        return false;
    // Whole components: the shortcut's own folder is the recorder's folder.
    return os::paths_equal(os::parent_dir(link), recorder_dir);
}

// Each entry carries the requested type, and an unknown type gives an empty list. Voices stay
// empty here; build_available fills them in afterwards.
std::vector<Command> Document::collect_available(std::int32_t type) {
    std::vector<Command> list;
    switch (type) {
    case TYPE_MAGIC: {
        // The shown name is translated, but the link is a fixed text. Commands are equal by link
        // and id, so a trained magic word is still found after the language changes.
        const char16_t* const words[][2] = {{u"Magic_word", u"magic commands/word"},
                                            {u"Turn_magic_off", u"magic commands/off"},
                                            {u"Correct", u"magic commands/correct"},
                                            {u"Wrong", u"magic commands/wrong"}};
        for (const auto& word : words)
            list.emplace_back(TYPE_MAGIC, get_text(word[0]), word[1], 0);
        break;
    }
    case TYPE_CONTACT: {
        std::vector<ContactInfo> contacts;
        contact_manager.load_all(contacts);
        for (const ContactInfo& c : contacts) {
            const std::u16string shown =
                join_with(join_with(c.first_name, c.last_name, u" "), c.company, u", ");
            // One contact gives up to three entries, one for each number that is not empty. They
            // share the object id and differ in the link, which is the number itself, and in the
            // word after the name. The pointers refer to fields of c and are used within this pass
            // of the loop.
            const std::pair<const std::u16string*, const char16_t*> numbers[] = {
                {&c.mobile_number, u" mobile"},
                {&c.business_number, u" business"},
                {&c.home_number, u" home"}};
            for (const auto& [number, kind] : numbers)
                if (!number->empty())
                    list.emplace_back(TYPE_CONTACT, shown + kind, *number, c.object_id);
        }
        break;
    }
    case TYPE_APPLICATION: {
        // The second text is joined to the prefix, so the first link becomes "system
        // commands/today". is_system_command recognises these entries by that prefix.
        const char16_t* const system[][2] = {{u"TODAY", u"today"},
                                             {u"BACK_LIGHT", u"back light"},
                                             {u"DISPLAY", u"display"},
                                             {u"MEMORY_SETTINGS", u"memory settings"},
                                             {u"POWER_SETTINGS", u"power settings"},
                                             {u"ROTATE_SCREEN", u"rotate screen"},
                                             {u"CLOSE_ACTIVE_TASK", u"close active task"}};
        for (const auto& command : system)
            list.emplace_back(TYPE_APPLICATION, get_text(command[0]),
                              std::u16string(kSystemCommandsPrefix) + command[1], 0);
        // The link is the path in lower case because links are compared exactly: a shortcut listed
        // later with other capitals still equals its trained command. The shown name keeps the
        // capitals of the file.
        for (const std::u16string& file : collect_command_files(start_menu_dir(), true))
            put_command(list,
                        Command(TYPE_APPLICATION, os::base_name(file), liba::to_lower(file), 0));
        break;
    }
    case TYPE_MACROS: {
        // The empty link is what makes command_less put this entry first. It is there even when no
        // recorder folder is found.
        list.emplace_back(TYPE_MACROS, get_text(u"NEW_MACRO"), u"", 0);
        // Only the recorder's own shortcuts: nothing else of its folder is a macro.
        for (const std::u16string& file : collect_command_files(macro_recorder_dir(), false))
            put_command(list, Command(TYPE_MACROS, os::base_name(file), liba::to_lower(file), 0));
        break;
    }
    default:
        break;
    }
    return list;
}

// The voices must be filled in before sorting, since command_less puts trained entries ahead of
// the others. A trained command that the device does not offer now stays in commands but gets no
// entry here.
void Document::build_available() {
    available = collect_available(selected_type);
    for (const Command& trained : commands) {
        // Equality of commands does not look at the type, so other types have to be left out by
        // hand.
        if (trained.type != selected_type)
            continue;
        std::size_t index = 0;
        if (find_command(available, trained, index))
            available[index].voice = trained.voice;
    }
    // Equal names keep the walk's order, so the list reads the same after every build.
    std::stable_sort(available.begin(), available.end(), command_less);
    notify(EVENT_COMMANDS_CHANGED);
}

// A macro name goes between quotes on the recorder's command line and names its file there: no
// quote may end it early and no separator may lead to another folder.
bool is_macro_name(const std::u16string& name) {
    if (name.empty())
        return false;
    // Code 0x20 is the blank, so blanks pass while a tab (0x09) or a line feed (0x0A) is refused.
    for (char16_t c : name)
        if (c == u'"' || c == u'\\' || c == u'/' || c < 0x20)
            return false;
    return true;
}
