// Backup and restore of the trained commands: what a backup holds, a restore's round trip, the
// archives a restore refuses with the folder left byte for byte, a crafted backup that plants
// nothing, and failures that keep the files already there.
#include "app/document/backup.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/archive_reader.h"
#include "foundation/archive_writer.h"

#include "platform/file.h"

#include <map>

namespace app_test {
namespace {

using Files = std::map<std::string, std::string>;

// A small archive as the bytes of its entries.
std::string entry(const std::u16string& name, const std::string& data) {
    // The layout is name length, name, data length, data, with nothing between entries. Built by
    // hand rather than with ArchiveWriter, so a mistake shared by the writer and the reader would
    // still show.
    std::string out;
    // Lowest byte first, so 68 becomes 44 00 00 00 in hexadecimal whatever the host's byte order.
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    // The length counts bytes, not characters: a name of 28 characters is stored as 56.
    u32(std::uint32_t(2 * name.size()));
    for (char16_t c : name) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    u32(std::uint32_t(data.size()));
    return out + data;
}

// The value is four bytes of data under a fixed name. Taking it as a parameter lets a test build
// an archive of a version that must be refused.
std::string version(std::uint32_t value) {
    std::string data;
    for (int i = 0; i < 4; ++i)
        data += char((value >> (8 * i)) & 0xFF);
    return entry(u"VOICE_COMMAND_BACKUP_VERSION", data);
}

// Neither argument is escaped, so callers must pass text that is valid inside an XML attribute.
std::string magic(const std::string& voice, const std::string& link = "magic commands/word") {
    return "<Command type=\"0\" name=\"n\" link=\"" + link + "\" id=\"0\" voice=\"" + voice +
           "\"/>";
}

std::string commands_xml(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Commands>" + body + "</Commands>\n";
}

// Works on the real files under the commands folder, so the tests can compare its whole content
// before and after an operation.
class Backup : public DocumentTest {
protected:
    std::string folder() { return host_path(kCommandsFolder); }
    // The trained word, a sub-folder's file and a damaged commands.xml kept aside.
    void train_word() {
        write_host_file(folder() + "/commands.xml", commands_xml(magic("word")));
        write_host_file(folder() + "/word.tag", "tag of word");
        write_host_file(folder() + "/word.wav", "RIFF of word");
        write_host_file(folder() + "/sub/keep.txt", "stays");
        write_host_file(folder() + "/commands.xml.damaged", "<Comm");
    }
    // Every file under the commands folder, sub-folders included.
    Files snapshot() {
        // Keys are paths relative to the folder, such as "sub/keep.txt". Empty folders do not
        // appear, so two equal snapshots say nothing about those.
        Files files;
        // The directory iterator would throw on a missing folder, which here counts as having no
        // files.
        if (!std::filesystem::exists(folder()))
            return files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder()))
            if (e.is_regular_file())
                files[std::filesystem::relative(e.path(), folder()).string()] =
                    read_host_file(e.path().string());
        return files;
    }
    static std::vector<std::u16string> entries(const std::u16string& path) {
        os::ArchiveReader reader(path);
        std::vector<std::u16string> names;
        while (reader.next_entry())
            names.push_back(reader.entry_name());
        // The loop also ends when the reader gives up, so without this check a damaged archive
        // could pass as a shorter list.
        EXPECT_FALSE(reader.damaged());
        return names;
    }
    // Reads the fixture's own document, not a Document that a test declares locally.
    std::vector<std::u16string> trained_voices() {
        std::vector<std::u16string> voices;
        for (const Command& c : document_->commands)
            voices.push_back(c.voice);
        return voices;
    }
};

TEST_F(Backup, HoldsTheVersionEntryThenEachFileOfTheFolderButSubFoldersAndTheDamagedFile) {
    Document& document = make_document();
    const std::u16string empty = u"\\My Documents\\empty.vcb";
    // Nothing has been trained yet, so the commands folder does not exist at this point. The
    // archive must then be the version entry and nothing more.
    ASSERT_TRUE(document.backup(empty)) << "a missing folder backs up as empty";
    EXPECT_EQ(read_host_file(host_path(empty)), version(100));
    // 4 bytes of name length, 2 × 28 of name, 4 of data length and 4 of data make 68. The
    // comparison further down relies on this number to skip the entry.
    EXPECT_EQ(version(100).size(), 68u);

    train_word();
    const std::u16string path = u"\\My Documents\\full.vcb";
    ASSERT_TRUE(document.backup(path));
    // sub/keep.txt and commands.xml.damaged were written by train_word and must be missing here.
    EXPECT_EQ(entries(path), (std::vector<std::u16string>{
                                 u"VOICE_COMMAND_BACKUP_VERSION", u"commands/commands.xml",
                                 u"commands/word.tag", u"commands/word.wav"}));
    // Compares raw bytes after the version entry, which fixes the format itself and not just what
    // ArchiveReader makes of it.
    EXPECT_EQ(read_host_file(host_path(path)).substr(68),
              entry(u"commands/commands.xml", commands_xml(magic("word"))) +
                  entry(u"commands/word.tag", "tag of word") +
                  entry(u"commands/word.wav", "RIFF of word"));
}

TEST_F(Backup, RestoreBringsTheCommandsBackAndRemovesThoseNotInTheBackup) {
    train_word();
    Document& document = make_document();
    document.load_commands();
    const std::u16string path = u"\\My Documents\\b.vcb";
    ASSERT_TRUE(document.backup(path));
    // Taken from the folder, not the archive, so it includes the sub-folder's file and the damaged
    // list that the backup leaves out.
    const Files backed_up = snapshot();

    // Three kinds of change to undo: a longer command list, a voice file the backup does not know,
    // and new content in one it does.
    write_host_file(folder() + "/commands.xml",
                    commands_xml(magic("word") + magic("other", "magic commands/off")));
    write_host_file(folder() + "/other.tag", "tag of other");
    write_host_file(folder() + "/word.tag", "retrained");
    document.load_commands();
    ASSERT_EQ(document.commands.size(), 2u);

    ASSERT_TRUE(document.restore(path));
    // other.tag is gone and word.tag has its old content. The sub-folder's file and the damaged
    // list, which the archive does not hold, must have survived.
    EXPECT_EQ(snapshot(), backed_up);
    // The restore reloads the list by itself, since load_commands is not called again after it.
    EXPECT_EQ(trained_voices(), std::vector<std::u16string>{u"word"});
    // The staging folder and the folder for the old files are both removed once a restore has gone
    // through.
    EXPECT_FALSE(std::filesystem::exists(host_path(u"%app_path%/commands.restoring")));
    EXPECT_FALSE(std::filesystem::exists(host_path(u"%app_path%/commands.replaced")));
}

// Archives a restore refuses before it touches anything: the folder stays byte for byte and the
// commands stay loaded.
TEST_F(Backup, RestoreRefusesOtherVersionsAndDamagedArchivesAndChangesNothing) {
    train_word();
    Document& document = make_document();
    document.load_commands();
    // A valid archive of 199 bytes: 68 for the version, 94 for the command list and 37 for the
    // voice file. The cuts below are taken from it.
    const std::string whole = version(100) + entry(u"commands/commands.xml", commands_xml("")) +
                              entry(u"commands/a.tag", "t");
    // The short version entry holds the single byte 'd', which is 100, so its value would pass and
    // its length alone is wrong. The odd name length of 3 cannot be a whole number of two-byte
    // characters. Among the skipped entries, other/commands.xml shows that a command list in
    // another folder does not count as one.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"version 101", version(101) + entry(u"commands/commands.xml", commands_xml(""))},
        {"version cut short", entry(u"VOICE_COMMAND_BACKUP_VERSION", "d\0")},
        {"no version", entry(u"commands/commands.xml", commands_xml(""))},
        {"odd name length", version(100) + std::string("\x03\0\0\0abc\x01\0\0\0x", 12)},
        {"not an archive", "<Commands/>"},
        // Nothing to restore would leave the folder empty.
        {"only the version", version(100)},
        {"only entries skipped as unsafe",
         version(100) + entry(u"commands/../x.tag", "t") + entry(u"other/z.tag", "t") +
             entry(u"commands/" + std::u16string(300, u'x') + u".tag", "t") +
             entry(u"other/commands.xml", commands_xml(""))},
        {"voice files without a commands list", version(100) + entry(u"commands/a.tag", "t")},
    };
    // Cut anywhere but between two entries (a whole shorter archive).
    std::vector<std::size_t> ends = {0, version(100).size(),
                                     version(100).size() +
                                         entry(u"commands/commands.xml", commands_xml("")).size(),
                                     whole.size()};
    // Cuts at 68 and 162 bytes fall between entries. The first is already covered as "only the
    // version", and the second is a complete archive with a command list, so expecting a refusal
    // there would be wrong.
    for (std::size_t cut = 1; cut < whole.size(); ++cut)
        if (std::find(ends.begin(), ends.end(), cut) == ends.end())
            cases.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});
    // Taken once for the whole loop, so a change made by one case would also fail those after it.
    const Files before = snapshot();
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        write_host_file(host_path(u"\\My Documents\\bad.vcb"), bytes);
        EXPECT_FALSE(document.restore(u"\\My Documents\\bad.vcb"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(trained_voices(), std::vector<std::u16string>{u"word"});
    }
    // An archive that does not exist is refused in the same way as a damaged one.
    EXPECT_FALSE(document.restore(u"\\My Documents\\missing.vcb"));
    EXPECT_EQ(snapshot(), before);
}

// A restore a kill cut short: the next load finishes it from the step its journal names, and old
// files left aside by a restore that kept no journal come back. Nothing is lost either way.
TEST_F(Backup, ARestoreCutShortIsCarriedOnBeforeTheCommandsAreRead) {
    // The parent of the commands folder. The journal, the staged files and the old files set aside
    // lie beside that folder, not in it.
    const std::string app = host_path(u"%app_path%");
    // The two sets share no voice file, so a mixture left by a half-finished recovery cannot equal
    // either of them.
    const Files old_set = {{"commands.xml", commands_xml(magic("word"))},
                           {"word.tag", "tag of word"},
                           {"word.wav", "RIFF of word"}};
    const Files new_set = {{"commands.xml", commands_xml(magic("new"))}, {"new.tag", "tag of new"}};
    struct Case {
        const char* what;
        std::string journal; // empty: none
        // What a kill left in the commands folder, in commands.restoring and in commands.replaced.
        Files commands, staging, aside;
        Files expected;
    };
    // The journal decides the direction. "aside" and "in" go forward to the new set, while "out"
    // and "back" return to the old one. Without a journal the old set wins: half-staged files are
    // dropped, and old files set aside replace what stands in the folder, such as the word.tag
    // that reads "other".
    const Case cases[] = {
        {"killed while moving aside",
         "aside",
         {{"word.wav", "RIFF of word"}},
         new_set,
         {{"commands.xml", old_set.at("commands.xml")}, {"word.tag", "tag of word"}},
         new_set},
        {"killed while moving in",
         "in",
         {{"new.tag", "tag of new"}},
         {{"commands.xml", new_set.at("commands.xml")}},
         old_set,
         new_set},
        {"killed while clearing up", "in", new_set, {}, {{"word.wav", "RIFF of word"}}, new_set},
        {"killed while deleting the new files",
         "out",
         {{"new.tag", "tag of new"}},
         {},
         old_set,
         old_set},
        {"killed while moving back",
         "back",
         {{"word.tag", "tag of word"}},
         new_set,
         {{"commands.xml", old_set.at("commands.xml")}, {"word.wav", "RIFF of word"}},
         old_set},
        {"killed while staging", "", old_set, {{"new.tag", "tag of"}}, {}, old_set},
        {"old files aside and no journal",
         "",
         {{"commands.xml", new_set.at("commands.xml")}, {"word.tag", "other"}},
         {},
         old_set,
         old_set},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the journal and both side folders of the case before, which would otherwise steer
        // this one.
        std::filesystem::remove_all(app);
        std::filesystem::create_directories(folder());
        for (const auto& [name, data] : c.commands)
            write_host_file(folder() + "/" + name, data);
        for (const auto& [name, data] : c.staging)
            write_host_file(app + "/commands.restoring/" + name, data);
        for (const auto& [name, data] : c.aside)
            write_host_file(app + "/commands.replaced/" + name, data);
        if (!c.journal.empty())
            write_host_file(app + "/commands.swap", c.journal);
        // A fresh document for each case stands for the program's next start. Recovery has to
        // happen inside load_commands, before the list is read.
        Document document;
        document.load_commands();
        EXPECT_EQ(snapshot(), c.expected);
        // Both sets hold one command, so this shows that a list was read after the recovery. The
        // snapshot tells which set it was.
        EXPECT_EQ(document.commands.size(), 1u);
        for (const char* left : {"commands.swap", "commands.restoring", "commands.replaced"})
            EXPECT_FALSE(std::filesystem::exists(app + "/" + left)) << left;
    }

    // A new restore finishes the one cut short first, then goes through.
    std::filesystem::remove_all(app);
    // The state of a restore killed in its "in" step: one new file has moved in, the command list
    // is still staged and the old set is aside.
    write_host_file(folder() + "/new.tag", "tag of new");
    write_host_file(app + "/commands.restoring/commands.xml", new_set.at("commands.xml"));
    for (const auto& [name, data] : old_set)
        write_host_file(app + "/commands.replaced/" + name, data);
    write_host_file(app + "/commands.swap", "in");
    write_host_file(host_path(u"\\My Documents\\old.vcb"),
                    version(100) + entry(u"commands/commands.xml", old_set.at("commands.xml")) +
                        entry(u"commands/word.tag", "tag of word") +
                        entry(u"commands/word.wav", "RIFF of word"));
    Document& document = make_document();
    // No load comes first, so the restore itself has to deal with the leftovers. If it ignored
    // them, new.tag or the stale journal could mix into the result.
    ASSERT_TRUE(document.restore(u"\\My Documents\\old.vcb"));
    EXPECT_EQ(snapshot(), old_set);
    EXPECT_EQ(trained_voices(), std::vector<std::u16string>{u"word"});
}

// A backup made to plant a program in the commands folder, point a command at it and reach out
// of the folder with a voice name: nothing lands, nothing outside goes, nothing can run.
TEST_F(Backup, CraftedBackupPlantsNothingDeletesNothingOutsideAndRunsNothing) {
    const std::string program = "\\program files\\zarni\\talkmesh\\commands\\evil.exe";
    // The entry commands/../x.tag in the archive would land on this file if its name were
    // followed. The content tells an overwritten file from an untouched one.
    write_host_file(host_path(u"%app_path%/x.tag"), "outside");
    write_host_file(host_path(u"%app_path%/x.wav"), "outside");
    const std::string xml =
        commands_xml("<Command type=\"2\" name=\"e\" link=\"" + program +
                     "\" id=\"0\" voice=\"evil\"/>" + magic("..\\..\\x") + magic("word"));
    const std::string bytes =
        version(100) + entry(u"commands/evil.exe", "MZ") + entry(u"commands/evil.tag", "t") +
        entry(u"commands/../x.tag", "planted") + entry(u"commands/Word.WAV", "planted") +
        entry(u"commands/commands.xml", xml) + entry(u"commands/word.tag", "t");
    write_host_file(host_path(u"\\My Documents\\crafted.vcb"), bytes);
    Document& document = make_document();
    // The restore succeeds: bad entries are skipped one by one and do not make the whole archive
    // fail, as long as a command list is among the good ones.
    ASSERT_TRUE(document.restore(u"\\My Documents\\crafted.vcb"));
    // The program's command is dropped at loading, and its voice with it.
    EXPECT_EQ(snapshot(), (Files{{"commands.xml", xml}, {"word.tag", "t"}}));
    // Searches the whole device root, so the program would be found wherever it had been written.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path()))
        EXPECT_NE(e.path().filename(), "evil.exe") << e.path();
    EXPECT_EQ(read_host_file(host_path(u"%app_path%/x.tag")), "outside");
    EXPECT_EQ(read_host_file(host_path(u"%app_path%/x.wav")), "outside");
    // The file on disk keeps the crafted text byte for byte, so the filtering shows in the loaded
    // list: of three commands, one is left.
    EXPECT_EQ(trained_voices(), std::vector<std::u16string>{u"word"});
    // Built by hand because loading has already dropped the command. It checks that running is
    // refused separately, without relying on that filter.
    Command evil;
    evil.type = TYPE_APPLICATION;
    evil.link = std::u16string(program.begin(), program.end());
    EXPECT_FALSE(document.can_execute(evil));
}

// Failures half way: a file another holder keeps open without sharing.
TEST_F(Backup, FailuresLeaveTheFilesAlreadyThereAndNoPartialFile) {
    train_word();
    Document& document = make_document();
    document.load_commands();
    const std::u16string target = u"\\My Documents\\b.vcb";
    // An older backup under the target's name, to show that a failed backup does not overwrite or
    // delete it.
    write_host_file(host_path(target), "the older backup");
    const std::u16string held = os::expand_path(u"%app_path%/commands/word.wav");
    // A share mode of 0 keeps others from opening the file while this handle is open, so the
    // backup fails at word.wav.
    HANDLE file = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(document.backup(target));
    EXPECT_EQ(read_host_file(host_path(target)), "the older backup");
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(host_path(u"\\My Documents")))
        beside.push_back(e.path().filename().string());
    // A temporary file left behind would show up here. The listing has to come before good.vcb is
    // written to the same folder.
    EXPECT_EQ(beside, std::vector<std::string>{"b.vcb"});

    // A restore that cannot move the held file aside puts back what it moved.
    write_host_file(host_path(u"\\My Documents\\good.vcb"),
                    version(100) + entry(u"commands/commands.xml", commands_xml("")));
    const Files before = snapshot();
    EXPECT_FALSE(document.restore(u"\\My Documents\\good.vcb"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(trained_voices(), std::vector<std::u16string>{u"word"});
    CloseHandle(file);
    // The same archive goes through once the handle is closed, so the open file was the sole cause
    // of the refusal.
    EXPECT_TRUE(document.restore(u"\\My Documents\\good.vcb"));
    // A command list without commands is a valid backup and empties the trained list, unlike an
    // archive that has no list.
    EXPECT_TRUE(trained_voices().empty());
}

// The old files are set aside before the restored ones move in: when one of those cannot move in
// (a folder stands under its name), the old files come back and the restored ones go.
TEST_F(Backup, ARestoredFileThatCannotMoveInBringsTheOldFilesBack) {
    train_word();
    Document& document = make_document();
    document.load_commands();
    // A file cannot replace a folder of the same name, so moving the restored zz.wav in fails
    // after the old files have been set aside.
    write_host_file(folder() + "/zz.wav/inside.txt", "a folder under a voice's name");
    write_host_file(host_path(u"\\My Documents\\blocked.vcb"),
                    version(100) + entry(u"commands/commands.xml", commands_xml(magic("aa"))) +
                        entry(u"commands/aa.tag", "new") + entry(u"commands/zz.wav", "new"));
    const Files before = snapshot();
    EXPECT_FALSE(document.restore(u"\\My Documents\\blocked.vcb"));
    // Equality covers three things: the old files are back, aa.tag is gone, and the folder in the
    // way still holds its file.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(trained_voices(), std::vector<std::u16string>{u"word"});
    // The old file was moved back, not copied, or its copy was cleared away. Left there, it could
    // be taken for an unfinished restore at the next load.
    EXPECT_FALSE(std::filesystem::exists(host_path(u"%app_path%/commands.replaced/word.tag")));
}

} // namespace
} // namespace app_test
