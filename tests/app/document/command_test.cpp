// Command records, voice names and commands.xml: what is stored, what a load keeps, and which
// files it may touch.
#include "app/document/command.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/file_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using app_test::DocumentTest;
using app_test::read_host_file;
using app_test::write_host_file;

// Equality rests on link and id alone, so a command stays findable in a list after its name, type
// or voice has changed. Changing either the link, even by one letter's case, or the id makes
// another command.
TEST(CommandEquality, SameLinkAndIdMakeTheSameCommandWhateverTheNameTypeOrVoice) {
    Command a(TYPE_CONTACT, u"John mobile", u"555 1234", 7);
    Command renamed(TYPE_APPLICATION, u"Johnny", u"555 1234", 7);
    renamed.voice = u"other";
    EXPECT_TRUE(a == renamed);
    EXPECT_FALSE(a == Command(TYPE_CONTACT, u"Mary mobile", u"555 1234", 8))
        << "one number shared by two contacts is two commands";
    EXPECT_FALSE(a == Command(TYPE_CONTACT, u"John mobile", u"555 1235", 7));
    EXPECT_FALSE(Command(TYPE_APPLICATION, u"", u"a.lnk", 0) ==
                 Command(TYPE_APPLICATION, u"", u"A.lnk", 0))
        << "links compare exactly";

    // Entries 1 and 2 are equal to each other, so the search for the second one stops at index 1.
    // The start value 99 is outside the list, so a search that leaves the index unset can't pass
    // by luck.
    std::vector<Command> list = {Command(TYPE_MAGIC, u"", u"x", 0), a, renamed};
    std::size_t index = 99;
    ASSERT_TRUE(find_command(list, renamed, index));
    EXPECT_EQ(index, 1u) << "the first equal one";
    EXPECT_FALSE(find_command(list, Command(TYPE_MAGIC, u"", u"y", 0), index));
}

// The score falls as the distance passed in nears the tag's own value: 0.05 against 0.2 gives 100
// * (1 - 0.05 / 0.2) = 75, and a distance equal to the value gives nothing above zero.
TEST(CommandScores, OnlyCommandsWithATagAndAPositiveValueHaveAScore) {
    Command trained(TYPE_MAGIC, u"", u"magic commands/word", 0);
    trained.tag = voice::VoiceTag({}, 0.2f);
    EXPECT_FLOAT_EQ(*recognition_score(trained, 0.05f), 75.0f);
    EXPECT_LE(*recognition_score(trained, 0.2f), 0.0f);
    EXPECT_EQ(recognition_score(Command(TYPE_MAGIC, u"", u"x", 0), 0.05f), std::nullopt)
        << "no tag";
    // Zero can't serve as a divisor and a negative value would turn the scale round. NaN compares
    // false with everything, so a test for "zero or less" would let it through; the value has to
    // be tested for being positive.
    for (float value : {0.0f, -0.2f, std::nanf("")}) {
        Command odd = trained;
        odd.tag = voice::VoiceTag({}, value);
        EXPECT_EQ(recognition_score(odd, 0.05f), std::nullopt) << value;
    }
}

// A voice becomes part of a file name in the commands folder, so separators, drive colons and
// names of only dots and blanks must be refused, or a load or delete could reach other folders. A
// dot between letters, as in "a.b", is fine.
TEST(VoiceNames, OnlyPlainNamesOfTheNamingsFormAreVoices) {
    struct Case {
        std::u16string voice;
        bool accepted;
    };
    const Case cases[] = {
        {u"back light", true},
        {u"555 1234", true},
        {u"john mobile 2", true},
        {u"a.b", true},
        {u"", false},
        {u"..\\..\\my documents\\song", false},
        {u"../../song", false},
        {u"\\windows\\x", false},
        {u"c:x", false},
        {u"Capital", false},
        {u"..", false},
        {u" . ", false},
        {u"tab\there", false},
        {u"quote\"", false},
        {u"pipe|", false},
        {std::u16string(201, u'a'), false},
    };
    // The voice is narrowed character by character just for the failure message, which works
    // because the cases are all ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(is_voice_name(c.voice), c.accepted)
            << std::string(c.voice.begin(), c.voice.end());
}

class VoiceNaming : public DocumentTest {
protected:
    // Claims a stem by creating one file with it in the commands folder. The content doesn't
    // matter, as naming looks at which files exist.
    void take(const std::string& stem, const char* extension) {
        write_host_file(host_path(u"%app_path%/commands/") + stem + extension, "x");
    }
};

// The stem is what follows the last slash of either kind, without its extension, in lower case,
// with characters a file name can't hold turned into blanks. So "Big:Star*Name.txt" gives "big
// star name", which also satisfies is_voice_name.
TEST_F(VoiceNaming, StemsComeFromTheLinksFileNameSanitised) {
    struct Case {
        std::u16string link;
        std::u16string stem;
    };
    const Case cases[] = {
        {u"system commands/back light", u"back light"},
        {u"5551234", u"5551234"},
        {u"\\windows\\start menu\\programs\\calculator.lnk", u"calculator"},
        {u"\\My Documents\\Big:Star*Name.txt", u"big star name"},
        {u"magic commands/word", u"word"},
    };
    // One type is used for all the links, even the number and the magic word, so the stems here
    // come from the link alone.
    for (const Case& c : cases)
        EXPECT_EQ(make_voice_name(Command(TYPE_APPLICATION, u"", c.link, 0)), c.stem);
}

// A stem counts as taken when either its .wav or its .tag exists, since a new recording would
// otherwise share a file with another command. Here "today 1" has just a tag and "today 2" just a
// sound, yet both are passed over and 3 is the first free number.
TEST_F(VoiceNaming, TakenStemsGetTheNextFreeNumber) {
    const Command command(TYPE_APPLICATION, u"", u"system commands/today", 0);
    take("today", ".wav");
    EXPECT_EQ(make_voice_name(command), u"today 1");
    take("today 1", ".tag");
    take("today 2", ".wav");
    EXPECT_EQ(make_voice_name(command), u"today 3");
}

// An empty link and a file name that is nothing but an extension both leave no base to number, so
// the result is empty, which callers have to treat as "no name".
TEST_F(VoiceNaming, NoNameWhenTheBaseIsEmptyOrEveryCandidateIsTaken) {
    EXPECT_EQ(make_voice_name(Command(TYPE_MACROS, u"", u"", 0)), u"");
    EXPECT_EQ(make_voice_name(Command(TYPE_APPLICATION, u"", u"\\folder\\.lnk", 0)), u"");
    const Command command(TYPE_APPLICATION, u"", u"system commands/memory settings", 0);
    take("memory settings", ".wav");
    // Together with the plain stem this takes the numbers 1 to 999, the whole range of candidates.
    // The search must then give up with an empty name.
    for (int i = 1; i < 1000; ++i)
        take("memory settings " + std::to_string(i), ".wav");
    EXPECT_EQ(make_voice_name(command), u"") << "never the base again: two commands would share";
}

// commands.xml of the given Command elements, written as another program might have.
std::string commands_xml(const std::string& body) {
    // The body goes in unescaped, so a test can also pass comments, loose text or broken markup.
    return "<?xml version=\"1.0\"?>\n<Commands>" + body + "</Commands>\n";
}

// Values are put in as they are, so they must hold no quotes, ampersands or angle brackets. The id
// is signed, and so is the type, which lets a test write a negative type.
std::string element(int type, const std::string& link, int id, const std::string& voice,
                    const std::string& name = "n") {
    return "<Command type=\"" + std::to_string(type) + "\" name=\"" + name + "\" link=\"" + link +
           "\" id=\"" + std::to_string(id) + "\" voice=\"" + voice + "\"/>";
}

class CommandsFile : public DocumentTest {
protected:
    std::string xml_path() { return host_path(u"%app_path%/commands/commands.xml"); }
    std::string voice_file(const std::string& stem, const char* extension) {
        return host_path(u"%app_path%/commands/") + stem + extension;
    }
    // Creates the pair of files a trained command owns. The contents are placeholders, as the
    // tests that use them look at whether the files survive.
    void voice_files(const std::string& stem) {
        write_host_file(voice_file(stem, ".wav"), "RIFF");
        write_host_file(voice_file(stem, ".tag"), "tag");
    }
    bool exists(const std::string& host) { return std::filesystem::exists(host); }
};

// A load checks what each command points to, so the contact, with that number, and the text file
// must exist first, or their commands would be dropped instead of coming back.
TEST_F(CommandsFile, SavedCommandsLoadBackWithEveryField) {
    const std::int32_t john = add_contact(u"John", u"+44 20 7946 0018", u"555 0001");
    write_host_file(host_path(u"\\My Documents\\notes.txt"), "notes");
    Document& document = make_document();
    Command magic(TYPE_MAGIC, u"Magic word", u"magic commands/word", 0);
    magic.voice = u"word";
    Command contact(TYPE_CONTACT, u"John home", u"555 0001", john);
    contact.voice = u"555 0001";
    // The name holds characters that XML reserves, so it comes back intact just when the save
    // escapes them and the load undoes it.
    Command system(TYPE_APPLICATION, u"Today <&> \"quoted\"", u"system commands/today", 0);
    system.voice = u"today";
    Command file(TYPE_APPLICATION, u"notes", u"\\my documents\\notes.txt", 0);
    file.voice = u"notes";
    document.commands = {magic, contact, system, file};
    ASSERT_TRUE(document.save_commands());

    // Emptied first, so that the four entries checked below must have come from the file.
    document.commands.clear();
    document.load_commands();
    ASSERT_EQ(document.commands.size(), 4u);
    // Pointers in the saved order: the comparison by index also shows that a round trip keeps the
    // order.
    const Command* expected[] = {&magic, &contact, &system, &file};
    for (std::size_t i = 0; i < 4; ++i) {
        const Command& got = document.commands[i];
        EXPECT_EQ(got.type, expected[i]->type) << i;
        EXPECT_EQ(got.name, expected[i]->name) << i;
        EXPECT_EQ(got.link, expected[i]->link) << i;
        EXPECT_EQ(got.id, expected[i]->id) << i;
        EXPECT_EQ(got.voice, expected[i]->voice) << i;
        EXPECT_TRUE(got.tag.is_null()) << "no .tag file: kept, with an empty tag";
    }
    // Saved again unchanged, the file is the same bytes.
    const std::string first = read_host_file(xml_path());
    ASSERT_TRUE(document.save_commands());
    EXPECT_EQ(read_host_file(xml_path()), first);
    // A save writes this neighbour first and then puts it in place of commands.xml, so none may be
    // left after a success.
    EXPECT_FALSE(exists(xml_path() + ".new"));
}

// A dropped command takes its .wav and .tag with it, while a kept one leaves them alone. Each case
// therefore has its own voice, so the files on disk show which command was dropped.
TEST_F(CommandsFile, LoadKeepsValidCommandsAndDropsTheRestTouchingOnlyTheirOwnFiles) {
    const std::int32_t john = add_contact(u"John", u"555 1234", u"555 9999");
    write_host_file(host_path(u"\\My Documents\\song.mp3"), "music");
    write_host_file(host_path(u"\\My Documents\\keep.wav"), "keep");
    write_host_file(host_path(u"\\My Documents\\keep.tag"), "keep");
    struct Case {
        std::string element;
        bool kept;
        std::string voice; // its files exist before the load
        const char* why;
    };
    // A contact command needs both halves to fit: john + 1000 has a real number but no contact,
    // and 555 0000 has a contact without that number. A link counts as a system action only if a
    // separator follows "system commands"; with an X there it is taken for a file path, and no
    // such file exists.
    const Case cases[] = {
        {element(0, "magic commands/word", 0, "word"), true, "word", "a magic word"},
        {element(1, "555 1234", john, "555 1234"), true, "555 1234", "a contact's number"},
        {element(1, "555 9999", john, "home"), true, "home", "the contact's other number"},
        {element(1, "555 0000", john, "changed"), false, "changed",
         "a number the contact no longer has"},
        {element(1, "555 1234", john + 1000, "gone"), false, "gone", "a contact that is gone"},
        {element(2, "system commands/today", 0, "today"), true, "today", "a system action"},
        {element(2, "system commandsXtoday", 0, "near"), false, "near",
         "16th character differs and no such file"},
        {element(2, "\\my documents\\song.mp3", 0, "song"), true, "song", "an existing file"},
        {element(3, "\\my documents\\missing.lnk", 0, "macro"), false, "macro",
         "a macro shortcut that is gone"},
        {element(7, "system commands/display", 0, "seven"), true, "seven",
         "a type above 3 counts as a program"},
        {element(-1, "system commands/display", 0, "negative"), false, "negative",
         "a negative type"},
        {element(2, "system commands/rotate screen", 0, ""), false, "",
         "an untrained command has no place in the file"},
    };
    std::string body;
    for (const Case& c : cases) {
        body += c.element;
        // An empty voice would create files named just ".wav" and ".tag", which belong to no
        // command.
        if (!c.voice.empty())
            voice_files(c.voice);
    }
    // Voices that lead out of the folder: the command goes, and no file anywhere is touched.
    body += element(2, "system commands/memory settings", 0, "..\\..\\..\\My Documents\\keep");
    body += element(2, "system commands/power settings", 0, "../../../My Documents/keep");
    body += "<!-- a comment --> text <Other type=\"0\" link=\"magic commands/off\" voice=\"off\"/>";
    voice_files("off");
    write_host_file(xml_path(), commands_xml(body));

    Document& document = make_document();
    document.load_commands();
    std::vector<std::u16string> kept;
    for (const Command& c : document.commands)
        kept.push_back(c.voice);
    std::vector<std::u16string> expected;
    // The expected voices are gathered in file order, so the comparison after the loop checks the
    // order of the kept commands as well as which they are.
    for (const Case& c : cases) {
        const std::u16string voice(c.voice.begin(), c.voice.end());
        if (c.kept)
            expected.push_back(voice);
        if (c.voice.empty())
            continue;
        // Comparing with c.kept tests both directions: files of dropped commands must be gone and
        // files of kept ones must still be there.
        EXPECT_EQ(exists(voice_file(c.voice, ".wav")), c.kept) << c.why;
        EXPECT_EQ(exists(voice_file(c.voice, ".tag")), c.kept) << c.why;
    }
    expected.push_back(u"off"); // an element of another name still counts; the comment does not
    EXPECT_EQ(kept, expected);
    // The two voices with parent folders point at these files. Deleting a dropped command's files
    // without first checking its voice would remove them.
    EXPECT_EQ(read_host_file(host_path(u"\\My Documents\\keep.wav")), "keep");
    EXPECT_EQ(read_host_file(host_path(u"\\My Documents\\keep.tag")), "keep");
    EXPECT_TRUE(exists(host_path(u"\\My Documents\\song.mp3")));
}

// Four elements give three commands. The third has the same link and id as the first, so it takes
// over slot 0 with its own name and voice, and "off" stays in slot 1. The last element has no id
// attribute and reads as id 0.
TEST_F(CommandsFile, LaterDuplicatesReplaceEarlierOnesInPlaceAndMissingAttributesReadAsZero) {
    write_host_file(xml_path(),
                    commands_xml(element(0, "magic commands/word", 0, "first", "First") +
                                 element(0, "magic commands/off", 0, "off") +
                                 element(0, "magic commands/word", 0, "second", "Second") +
                                 "<Command type=\"0\" name=\"x\" link=\"magic commands/wrong\" "
                                 "voice=\"wrong\"/>"));
    Document& document = make_document();
    document.load_commands();
    ASSERT_EQ(document.commands.size(), 3u);
    EXPECT_EQ(document.commands[0].name, u"Second");
    EXPECT_EQ(document.commands[0].voice, u"second");
    EXPECT_EQ(document.commands[1].link, u"magic commands/off");
    EXPECT_EQ(document.commands[2].id, 0);
    EXPECT_EQ(document.commands[2].link, u"magic commands/wrong");
}

// The text starts with a complete, valid document and breaks off in a second one. A load must take
// nothing from it, not even the good first command, because a partial list would be saved over the
// rest later.
TEST_F(CommandsFile, ADamagedFileIsKeptAsideAndNeverOverwritten) {
    const std::string damaged =
        commands_xml(element(0, "magic commands/word", 0, "word")) + "<Commands><";
    write_host_file(xml_path(), damaged);
    voice_files("word");
    Document& document = make_document();
    document.load_commands();
    EXPECT_TRUE(document.commands.empty());
    EXPECT_EQ(read_host_file(xml_path() + ".damaged"), damaged);
    EXPECT_TRUE(exists(voice_file("word", ".wav"))) << "nothing is deleted on a damaged file";

    // The user can go on working after a failed load: this save writes a new commands.xml and must
    // leave the copy kept aside as it was.
    Command off(TYPE_MAGIC, u"Off", u"magic commands/off", 0);
    off.voice = u"off";
    document.commands = {off};
    ASSERT_TRUE(document.save_commands());
    EXPECT_EQ(read_host_file(xml_path() + ".damaged"), damaged);

    // A second damaged file does not replace the first one kept.
    write_host_file(xml_path(), "not xml");
    // The name ".damaged" is already in use, so the second bad file goes to ".damaged 2" and both
    // stay available for recovery.
    document.load_commands();
    EXPECT_EQ(read_host_file(xml_path() + ".damaged"), damaged);
    EXPECT_EQ(read_host_file(xml_path() + ".damaged 2"), "not xml");
}

// A folder with something in it stands where the .new file would go, so the save can't create that
// file. It must report false before it has touched commands.xml.
TEST_F(CommandsFile, AFailedSaveLeavesTheOldFile) {
    Document& document = make_document();
    Command word(TYPE_MAGIC, u"Word", u"magic commands/word", 0);
    word.voice = u"word";
    document.commands = {word};
    ASSERT_TRUE(document.save_commands());
    // Read before the list changes, so the comparison at the end shows the bytes from the last
    // good save.
    const std::string old = read_host_file(xml_path());
    // The new file cannot be written where it would go.
    std::filesystem::create_directories(xml_path() + ".new/blocked");
    document.commands.push_back(Command(TYPE_MAGIC, u"Off", u"magic commands/off", 0));
    EXPECT_FALSE(document.save_commands());
    EXPECT_EQ(read_host_file(xml_path()), old);
}

// Deleting also saves: the load further down finds one command without the test having called
// save_commands again.
TEST_F(CommandsFile, DeletingACommandRemovesItsFilesAndSavesTheRest) {
    Document& document = make_document();
    Command word(TYPE_MAGIC, u"Word", u"magic commands/word", 0);
    word.voice = u"word";
    Command today(TYPE_APPLICATION, u"Today", u"system commands/today", 0);
    today.voice = u"today";
    voice_files("word");
    voice_files("today");
    document.commands = {word, today};
    ASSERT_TRUE(document.save_commands());

    // A copy and not the list's own element, so the deletion has to find its match by link and id.
    // It also clears the voice of the object passed in, which leaves that entry untrained.
    Command shown = today; // the available list's entry
    document.delete_command(shown);
    EXPECT_TRUE(shown.voice.empty());
    EXPECT_FALSE(exists(voice_file("today", ".wav")));
    EXPECT_FALSE(exists(voice_file("today", ".tag")));
    EXPECT_TRUE(exists(voice_file("word", ".wav")));
    document.load_commands();
    ASSERT_EQ(document.commands.size(), 1u);
    EXPECT_EQ(document.commands[0].voice, u"word");

    // An untrained entry has no files to delete: nothing in the folder goes.
    Command untrained(TYPE_APPLICATION, u"Display", u"system commands/display", 0);
    // With an empty voice, the folder path plus extension is exactly this file, so a deletion that
    // skipped the check for an empty voice would remove it.
    write_host_file(voice_file("", ".wav"), "stray");
    document.delete_command(untrained);
    EXPECT_TRUE(exists(voice_file("", ".wav")));
    EXPECT_EQ(document.commands.size(), 1u);
}

} // namespace
