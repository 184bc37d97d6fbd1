// The available commands of each type, their order, and the device's files they come from.
#include "app/document/available_commands.h"
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/registry.h"
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <ostream>
#include <string>
#include <vector>

namespace {

using app_test::DocumentTest;
using app_test::write_host_file;

constexpr const char16_t* kRecorderKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Stepcaster";

// The two fields the order tests compare. Voice and id are left out, so tests that care about them
// check them separately.
struct Entry {
    std::u16string name;
    std::u16string link;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by its name and argument types and uses it to print readable entries when
// a comparison fails.
void PrintTo(const Entry& e, std::ostream* out) {
    *out << liba::narrow(e.name) << " = " << liba::narrow(e.link);
}

std::vector<Entry> entries(const std::vector<Command>& list) {
    std::vector<Entry> out;
    for (const Command& c : list)
        out.push_back({c.name, c.link});
    return out;
}

// Keeps the codes in the order they arrive, so one comparison checks both which events came and
// how many.
class EventCounter : public DocumentObserver {
public:
    void on_event(std::int32_t& code) override { heard.push_back(code); }
    std::vector<std::int32_t> heard;
};

class AvailableCommands : public DocumentTest {
protected:
    // The content hardly matters here: the listing tests look at names and folders.
    void plant(const std::string& handheld) { write_host_file(root_.host_path(handheld), "1#x"); }
    // The stored name is deliberately unlike the names the tests expect, which shows that a listed
    // name does not come from the trained command. The link must not be empty, because substr
    // would throw.
    Command trained(std::int32_t type, const std::u16string& link, std::int32_t id = 0) {
        Command c(type, u"stored name", link, id);
        // The voice ends in the link's last character, so help.htm gives "vm" and a test can tell
        // which command a voice came from.
        c.voice = u"v" + link.substr(link.size() - 1);
        return c;
    }
};

TEST_F(AvailableCommands, ApplicationsAreTheSystemCommandsAndTheStartMenusFiles) {
    plant("/Windows/Start Menu/Notes.lnk");
    plant("/Windows/Start Menu/readme.txt"); // not a shortcut at the top: not listed
    plant("/Windows/Start Menu/Programs/Games/Solitaire.lnk");
    plant("/Windows/Start Menu/Programs/Help.htm");  // any file below the top is listed
    plant("/Windows/Start Menu/Programs/Notes.lnk"); // the same name in another folder
    plant("/Windows/planted.exe");                   // outside the Start menu: never listed
    plant("/Windows/Start Menuette/fake.lnk");       // a folder that only begins the same
    Document& d = make_document();
    d.commands.push_back(trained(TYPE_APPLICATION, u"system commands/rotate screen"));
    d.commands.push_back(trained(TYPE_APPLICATION, u"\\windows\\start menu\\programs\\help.htm"));
    // The same link as a listed file but trained as a contact, to show that a match needs the type
    // as well as the link.
    d.commands.push_back(trained(TYPE_CONTACT, u"\\windows\\start menu\\notes.lnk"));
    EventCounter events;
    d.selected_type = TYPE_APPLICATION;
    d.build_available();

    // The files were planted with capitals, yet their links are expected in lower case, while the
    // names keep the case of the file.
    const std::vector<Entry> expected = {
        {u"ROTATE_SCREEN", u"system commands/rotate screen"}, // trained come first
        {u"Help", u"\\windows\\start menu\\programs\\help.htm"},
        {u"BACK_LIGHT", u"system commands/back light"}, // then the system commands by name
        {u"CLOSE_ACTIVE_TASK", u"system commands/close active task"},
        {u"DISPLAY", u"system commands/display"},
        {u"MEMORY_SETTINGS", u"system commands/memory settings"},
        {u"POWER_SETTINGS", u"system commands/power settings"},
        {u"TODAY", u"system commands/today"},
        {u"Notes", u"\\windows\\start menu\\notes.lnk"}, // then the files by name, walk order
        {u"Notes", u"\\windows\\start menu\\programs\\notes.lnk"},
        {u"Solitaire", u"\\windows\\start menu\\programs\\games\\solitaire.lnk"},
    };
    EXPECT_EQ(entries(d.available), expected);
    EXPECT_EQ(d.available[1].voice, u"vm") << "the voice comes from the trained command";
    EXPECT_EQ(d.available[8].voice, u"") << "a trained command of another type marks nothing";
    // One rebuild sends one event, however many entries it lists.
    EXPECT_EQ(events.heard, std::vector<std::int32_t>{EVENT_COMMANDS_CHANGED});
}

TEST_F(AvailableCommands, FolderLinksInTheStartMenuAreNeverFollowed) {
    plant("/Windows/Start Menu/Notes.lnk");
    plant("/Windows/Start Menu/Programs/Games/Solitaire.lnk");
    // Links that lead back up: followed, each would list the menu again below itself, and
    // several of them make the walk exponential.
    for (const char* link : {"/Windows/Start Menu/Programs/Games/Up", "/Windows/Start Menu/Loop",
                             "/Windows/Start Menu/Programs/Back"})
        std::filesystem::create_directory_symlink(root_.host_path("/Windows/Start Menu"),
                                                  root_.host_path(link));
    Document& d = make_document();
    d.selected_type = TYPE_APPLICATION;
    d.build_available();
    std::vector<std::u16string> files;
    // The system commands are filtered out because they are listed whatever the Start menu holds.
    for (const Command& c : d.available)
        if (!liba::starts_with(c.link, u"system commands/"))
            files.push_back(c.link);
    // Exact equality also catches a file listed twice through a link, such as Notes appearing
    // again below Loop.
    EXPECT_EQ(files, (std::vector<std::u16string>{
                         u"\\windows\\start menu\\notes.lnk",
                         u"\\windows\\start menu\\programs\\games\\solitaire.lnk"}));
}

TEST_F(AvailableCommands, MacrosAreTheShortcutsOfTheRecordersFolderOnly) {
    plant("/Program Files/Stepcaster/Mail.lnk");
    plant("/Program Files/Stepcaster/Mail.zsc");
    plant("/Program Files/Stepcaster/Stepcaster.exe");
    plant("/Program Files/Stepcaster/Alarm.lnk");
    plant("/Program Files/Stepcaster/old/Other.lnk");
    Document& d = make_document();
    d.selected_type = TYPE_MACROS;
    d.build_available();
    // The entry for a new macro has an empty link, which sorts it ahead of the shortcuts.
    const std::vector<Entry> only_new = {{u"NEW_MACRO", u""}};
    EXPECT_EQ(entries(d.available), only_new) << "without the recorder only the new-macro entry";

    // The folder comes from this registry value, and the same document picks it up at its next
    // build without being made again.
    ASSERT_TRUE(os::reg_write_string(kRecorderKey, u"InstallDir", u"\\Program Files\\Stepcaster"));
    d.build_available();
    const std::vector<Entry> expected = {
        {u"NEW_MACRO", u""},
        {u"Alarm", u"\\program files\\stepcaster\\alarm.lnk"},
        {u"Mail", u"\\program files\\stepcaster\\mail.lnk"},
    };
    EXPECT_EQ(entries(d.available), expected);
}

TEST_F(AvailableCommands, MagicWordsAndContactNumbers) {
    const std::int32_t mary = add_contact(u"Mary", u"0161 496 0000", u"020 7946 0018");
    // A contact without a number gives no entry, so the expected list below holds Mary alone.
    add_contact(u"Nobody", u"");
    Document& d = make_document();
    // No type has been selected yet, so this also checks that a new document starts on the magic
    // commands.
    d.build_available();
    const std::vector<Entry> magic = {
        {u"Correct", u"magic commands/correct"},
        {u"Magic_word", u"magic commands/word"},
        {u"Turn_magic_off", u"magic commands/off"},
        {u"Wrong", u"magic commands/wrong"},
    };
    EXPECT_EQ(entries(d.available), magic);

    d.selected_type = TYPE_CONTACT;
    d.build_available();
    // One contact gives an entry for each number. Home comes before mobile because the entries are
    // sorted by name, not by the order the numbers were given.
    const std::vector<Entry> contacts = {{u"Mary home", u"020 7946 0018"},
                                         {u"Mary mobile", u"0161 496 0000"}};
    EXPECT_EQ(entries(d.available), contacts);
    // The entry carries the id of the contact it was made from.
    EXPECT_EQ(d.available[0].id, mary);

    // A type that is none of the known ones must empty the list rather than leave Mary's entries
    // standing.
    d.selected_type = 7;
    d.build_available();
    EXPECT_TRUE(d.available.empty());
}

// Each rule is tested against a name order that points the other way, so a comparison by name
// alone would fail the first three cases.
TEST(CommandOrder, EmptyLinkThenTrainedThenSystemCommandsThenNames) {
    auto make = [](std::int32_t type, const char16_t* name, const char16_t* link,
                   const char16_t* voice) {
        Command c(type, name, link, 0);
        c.voice = voice;
        return c;
    };
    struct Case {
        Command a, b;
        bool less;
    };
    // The fourth case repeats the third with contacts, where the system command prefix counts for
    // nothing and "z" stays after "a". "B" before "a" shows that capitals are not folded. The last
    // pair has equal names and differs in its links, and is still not less, so such entries keep
    // the order they were found in if the sort is stable.
    const Case cases[] = {
        {make(TYPE_MACROS, u"z", u"", u""), make(TYPE_MACROS, u"a", u"x", u"v"), true},
        {make(TYPE_MACROS, u"z", u"x", u"v"), make(TYPE_MACROS, u"a", u"y", u""), true},
        {make(TYPE_APPLICATION, u"z", u"system commands/today", u""),
         make(TYPE_APPLICATION, u"a", u"\\a.lnk", u""), true},
        {make(TYPE_CONTACT, u"z", u"system commands/today", u""),
         make(TYPE_CONTACT, u"a", u"\\a.lnk", u""), false},
        {make(TYPE_CONTACT, u"B", u"1", u""), make(TYPE_CONTACT, u"a", u"2", u""), true},
        {make(TYPE_CONTACT, u"ab", u"1", u""), make(TYPE_CONTACT, u"abc", u"2", u""), true},
        {make(TYPE_CONTACT, u"ab", u"1", u""), make(TYPE_CONTACT, u"ab", u"2", u""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(liba::narrow(c.a.name + u" / " + c.b.name));
        EXPECT_EQ(command_less(c.a, c.b), c.less);
    }
}

// The comparison ignores case in both the folder and the extension, as the first two cases show.
TEST(MacroLinks, OnlyShortcutsDirectlyInTheRecordersFolder) {
    const std::u16string dir = u"\\Program Files\\Stepcaster";
    struct Case {
        const char16_t* link;
        bool macro;
    };
    // The stepcaster2 case needs the separator after the folder name to be checked, since the
    // plain text prefix matches. The case with two dots starts with the right folder but leads out
    // of it.
    const Case cases[] = {
        {u"\\program files\\stepcaster\\mail.lnk", true},
        {u"\\Program Files\\Stepcaster\\Mail.LNK", true},
        {u"\\program files\\stepcaster\\mail.zsc", false},
        {u"\\program files\\stepcaster\\sub\\mail.lnk", false},
        {u"\\program files\\stepcaster2\\mail.lnk", false},
        {u"\\program files\\mail.lnk", false},
        {u"\\program files\\stepcaster\\..\\mail.lnk", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_macro_link(c.link, dir), c.macro) << liba::narrow(c.link);
    // With no recorder folder nothing is a macro. Otherwise an empty prefix would match a shortcut
    // in the root.
    EXPECT_FALSE(is_macro_link(u"\\mail.lnk", u""));
}

TEST(MacroNames, QuotesSeparatorsAndControlCharactersAreRefused) {
    // Spaces and letters outside ASCII are allowed.
    for (const char16_t* name : {u"Mail", u"Call home 2", u"caf\u00e9"})
        EXPECT_TRUE(is_macro_name(name)) << liba::narrow(name);
    // Both kinds of slash are refused, so a name cannot lead into another folder.
    for (const char16_t* name : {u"", u"a\"b", u"..\\x", u"a/b", u"a\nb"})
        EXPECT_FALSE(is_macro_name(name)) << liba::narrow(name);
}

} // namespace
