/*
 * Checks the archive writer and reader against a format of entries laid end to end, with no
 * header, count or end mark: name length, UTF-16 name, data length, data. Small helpers build the
 * same bytes by hand, so each side is tested against the layout and not merely against the other.
 * Some tests write an archive and restore it, others feed the reader cut or malformed bytes.
 * Throughout, a clean end of the archive must be told apart from damage, and a damaged archive
 * must not change the target folder. Handheld paths are mapped to host paths through a temporary
 * root.
 */
#include "foundation/archive_reader.h"
#include "foundation/archive_writer.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using os::ArchiveReader;
using os::ArchiveWriter;
using namespace std::string_literals;

// Lowest byte first whatever the host's own byte order: 100 becomes 64 00 00 00 in hex.
std::string u32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Code units are copied as they stand, low byte first, with no check for valid surrogate pairs and
// no terminator.
std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// One entry as the format lays it out.
std::string entry(const std::u16string& name, const std::string& data) {
    // The name length counts bytes, not characters: u"top" with one byte of data gives 4 + 6 + 4 +
    // 1 = 15 bytes.
    return u32(std::uint32_t(name.size() * 2)) + utf16(name) + u32(std::uint32_t(data.size())) +
           data;
}

class Archives : public ::testing::Test {
protected:
    std::filesystem::path host(const std::string& handheld) const {
        return root_.host_path(handheld);
    }
    // Creates missing parent folders and replaces a file that is already there, so loops can reuse
    // one path.
    void write(const std::string& handheld, const std::string& bytes) {
        const std::filesystem::path path = host(handheld);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A missing file also reads as an empty string, so an empty result alone does not prove that
    // the file exists.
    std::string read(const std::string& handheld) const {
        std::ifstream in(host(handheld), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // With the error code a missing folder gives an empty set and no exception. Subfolders are
    // listed by name, but their contents are not.
    std::set<std::string> files_in(const std::string& handheld) const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(host(handheld), ec))
            names.insert(e.path().filename().string());
        return names;
    }

    test_support::TempDeviceRoot root_;
};

TEST_F(Archives, VersionEntryHasTheDocumentedLayout) {
    {
        // The inner scope destroys the writer before the file is read back.
        ArchiveWriter writer(u"/Temp/v.vcb");
        ASSERT_TRUE(writer.is_open());
        EXPECT_TRUE(writer.begin_entry(u"VOICE_COMMAND_BACKUP_VERSION"));
        EXPECT_TRUE(writer.write_u32(100));
        EXPECT_TRUE(writer.finish_entry());
    }
    const std::string bytes = read("/Temp/v.vcb");
    // The name has 28 characters, so 4 + 56 + 4 + 4 = 68.
    EXPECT_EQ(bytes.size(), 68u);
    EXPECT_EQ(bytes, entry(u"VOICE_COMMAND_BACKUP_VERSION", u32(100)));
}

TEST_F(Archives, DestructorFinishesAPendingEntry) {
    {
        // No finish_entry() here. The data length stands in front of the data but is known only
        // when the entry ends, so the destructor has to complete it.
        ArchiveWriter writer(u"/Temp/v.vcb");
        writer.begin_entry(u"VOICE_COMMAND_BACKUP_VERSION");
        writer.write_u32(100);
    }
    ArchiveReader reader(u"/Temp/v.vcb");
    ASSERT_TRUE(reader.contains(u"VOICE_COMMAND_BACKUP_VERSION"));
    std::uint32_t version = 0;
    EXPECT_TRUE(reader.read_u32(version));
    EXPECT_EQ(version, 100u);
}

TEST_F(Archives, FolderBackupRestoresIntoAnotherFolder) {
    std::string big(100000, '\0');
    // The i / 251 term shifts the 256-byte cycle of i * 7, so a block that is lost, repeated or
    // swapped shows in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    write("/Program Files/Zarni/commands/commands.xml", "<Commands/>");
    write("/Program Files/Zarni/commands/mary.wav", big);
    write("/Program Files/Zarni/commands/empty.tag", "");
    // add_directory() takes only the files directly in the folder, so this one must appear neither
    // in the archive nor in the restored folder.
    write("/Program Files/Zarni/commands/sub/skipped.tag", "no");
    {
        ArchiveWriter writer(u"/Temp/b.vcb");
        writer.begin_entry(u"VOICE_COMMAND_BACKUP_VERSION");
        writer.write_u32(100);
        writer.finish_entry();
        ASSERT_TRUE(writer.add_directory(u"/Program Files/Zarni/commands", u"commands"));
    }

    ArchiveReader reader(u"/Temp/b.vcb");
    std::vector<std::u16string> names;
    while (reader.next_entry())
        names.push_back(reader.entry_name());
    // next_entry() returns false both at the end and on damage; damaged() tells which it was.
    EXPECT_FALSE(reader.damaged());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"VOICE_COMMAND_BACKUP_VERSION",
                                                  u"commands/commands.xml", u"commands/empty.tag",
                                                  u"commands/mary.wav"}));

    // The loop above left the reader at the end, so contains() has to search from the start. On
    // success it also makes the found entry the current one.
    EXPECT_TRUE(reader.contains(u"commands/empty.tag"));
    EXPECT_EQ(reader.entry_size(), 0u);
    EXPECT_FALSE(reader.contains(u"COMMANDS/empty.tag"));
    EXPECT_EQ(reader.entry_name(), u"commands/mary.wav"); // the last one visited

    // Unlike contains(), the folder match ignores case and accepts a trailing backslash. It starts
    // again from the first entry, although the failed search has just reached the end.
    ASSERT_TRUE(reader.extract_folder(u"/Restored", u"COMMANDS\\"));
    EXPECT_EQ(files_in("/Restored"),
              (std::set<std::string>{"commands.xml", "empty.tag", "mary.wav"}));
    EXPECT_EQ(read("/Restored/mary.wav"), big);
    EXPECT_EQ(read("/Restored/commands.xml"), "<Commands/>");
    EXPECT_EQ(read("/Restored/empty.tag"), "");
}

TEST_F(Archives, EntriesWithoutAFolderOnlyMatchAnEmptyFolderName) {
    write("/Temp/a.vcb", entry(u"top", "1") + entry(u"commands/x", "2"));
    ArchiveReader reader(u"/Temp/a.vcb");
    // An empty folder name does not mean everything: it takes "top", which has no separator, and
    // leaves "commands/x".
    ASSERT_TRUE(reader.extract_folder(u"/Out", u""));
    EXPECT_EQ(files_in("/Out"), std::set<std::string>{"top"});
    ASSERT_TRUE(reader.extract_folder(u"/Out2", u"commands"));
    EXPECT_EQ(files_in("/Out2"), std::set<std::string>{"x"});
}

TEST_F(Archives, ReadsStayInsideTheCurrentEntry) {
    write("/Temp/a.vcb", entry(u"VOICE_COMMAND_BACKUP_VERSION", "") + entry(u"d", u32(100)) +
                             entry(u"t", utf16(u"hi")));
    ArchiveReader reader(u"/Temp/a.vcb");
    std::uint32_t value = 7;
    EXPECT_FALSE(reader.read_u32(value)); // no entry yet
    ASSERT_TRUE(reader.contains(u"VOICE_COMMAND_BACKUP_VERSION"));
    // A read that ran on into the next header would return 2, the byte length of the name "d".
    EXPECT_FALSE(reader.read_u32(value)); // the entry is empty; the next header is not data
    EXPECT_EQ(value, 7u);
    ASSERT_TRUE(reader.contains(u"t"));
    std::u16string text = u"unchanged";
    // The entry holds 4 bytes and three characters need 6. In the next call, 0x40000000 characters
    // are 0x80000000 bytes, which no longer fits a signed 32-bit size.
    EXPECT_FALSE(reader.read_chars(3, text));
    EXPECT_FALSE(reader.read_chars(0x40000000, text));
    EXPECT_FALSE(reader.read_chars(-1, text));
    EXPECT_EQ(text, u"unchanged");
    // The refused reads consumed nothing, so the whole text can still be read.
    EXPECT_TRUE(reader.read_chars(2, text));
    EXPECT_EQ(text, u"hi");
}

TEST_F(Archives, EveryTruncationIsNoticed) {
    const std::string first = entry(u"VOICE_COMMAND_BACKUP_VERSION", u32(100));
    const std::string second = entry(u"commands/a.tag", "tag data");
    const std::string third = entry(u"commands/b.wav", "wave");
    const std::string whole = first + second + third;
    // The first two entries take 68 and 44 bytes, so only cuts at 0, 68 and 112 leave whole
    // entries. A cut at 68 restores nothing from "commands" and still counts as success.
    const std::set<std::size_t> boundaries = {0, first.size(), first.size() + second.size()};
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        write("/Temp/cut.vcb", whole.substr(0, cut));
        ArchiveReader reader(u"/Temp/cut.vcb");
        // No cut keeps the third entry whole, so it must never be found, even when its name is
        // complete and only data is missing.
        EXPECT_FALSE(reader.contains(u"commands/b.wav"));
        const bool restored = reader.extract_folder(u"/Out", u"commands");
        // A cut between whole entries is a shorter archive; any other cut is damage.
        EXPECT_EQ(restored, boundaries.count(cut) == 1);
        EXPECT_EQ(reader.damaged(), boundaries.count(cut) == 0);
    }
}

TEST_F(Archives, DamagedArchiveLeavesExistingFilesUntouched) {
    const std::string whole = entry(u"commands/a.tag", "new a") + entry(u"commands/b.tag", "new b");
    // In both cases the first entry is good and matches the folder. Extraction therefore has to
    // check the whole archive before it writes, or "new a" would replace the old file.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut inside the last entry", whole.substr(0, whole.size() - 2)},
        {"refused name after a good entry",
         entry(u"commands/a.tag", "new a") + entry(u"commands/a*b", "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("/Out/a.tag", "old a");
        write("/Temp/bad.vcb", c.bytes);
        ArchiveReader reader(u"/Temp/bad.vcb");
        EXPECT_FALSE(reader.extract_folder(u"/Out", u"commands"));
        EXPECT_EQ(read("/Out/a.tag"), "old a");
        // Nothing extra may stay behind either, such as a partly restored b.tag.
        EXPECT_EQ(files_in("/Out"), std::set<std::string>{"a.tag"});
    }
}

TEST_F(Archives, LengthsThatDoNotFitAreRefused) {
    const std::string good = entry(u"commands/a", "abc");
    // Each bad part follows a good entry of 31 bytes. The wrapping case shows why lengths must be
    // compared with the bytes left: its data would start at 41, and 41 + 0xFFFFFFF8 wraps in 32
    // bits to 33, which looks as if it were inside the file.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge name length", good + u32(0xFFFFFFFEu) + "xxxxxxxx"},
        {"name longer than the cap", good + entry(std::u16string(1025, u'n'), "")},
        {"odd name length", good + u32(3) + "abc" + u32(0)},
        {"name longer than the file", good + u32(8) + "ab" + u32(0)},
        {"data length wraps", good + u32(2) + "x\0"s + u32(0xFFFFFFF8u)},
        {"data longer than the file", good + u32(2) + "x\0"s + u32(5) + "abcd"},
        {"stray bytes after the last entry", good + "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("/Temp/bad.vcb", c.bytes);
        ArchiveReader reader(u"/Temp/bad.vcb");
        EXPECT_TRUE(reader.next_entry());
        EXPECT_FALSE(reader.next_entry());
        EXPECT_TRUE(reader.damaged());
        // A failed step does not disturb the current entry, so the name is still that of the good
        // one.
        EXPECT_EQ(reader.entry_name(), u"commands/a");
        EXPECT_FALSE(reader.extract_folder(u"/Out", u"commands"));
        EXPECT_FALSE(reader.contains(u"x"));
    }
}

TEST_F(Archives, ExtractedNamesCannotLeaveTheTargetFolder) {
    write("/Temp/a.vcb", entry(u"commands/../../Windows/evil.exe", "x"));
    ArchiveReader reader(u"/Temp/a.vcb");
    // The name is split at its last separator, so this entry's folder is "commands/../../Windows".
    // That is not "commands", and having no match is a success that writes no file.
    EXPECT_TRUE(reader.extract_folder(u"/Out", u"commands"));
    EXPECT_EQ(files_in("/Out"), std::set<std::string>{});
    // Only the last component counts: the file lands in the target folder.
    EXPECT_TRUE(reader.extract_folder(u"/Out", u"commands/../../Windows"));
    EXPECT_EQ(files_in("/Out"), std::set<std::string>{"evil.exe"});
    EXPECT_FALSE(std::filesystem::exists(host("/Windows/evil.exe")));

    // All of these match the folder "commands" but end in a name that cannot be used, and that
    // fails the extraction instead of skipping the entry. The last literal is in two pieces
    // because "b" would otherwise be read as part of the hex escape.
    for (const std::u16string name : {u"commands/..", u"commands/.", u"commands/", u"commands/a:b",
                                      u"commands/a*b", u"commands/a\u0001b",
                                      u"commands/a\xD800"
                                      u"b"}) {
        write("/Temp/b.vcb", entry(name, "x"));
        ArchiveReader bad(u"/Temp/b.vcb");
        EXPECT_FALSE(bad.extract_folder(u"/Safe/Out", u"commands"))
            << std::string(name.begin(), name.end());
    }
    // The target is one level down, so a file that escaped through ".." would appear here.
    EXPECT_EQ(files_in("/Safe"), std::set<std::string>{});
}

TEST_F(Archives, MissingArchiveIsNotAnEmptyOne) {
    ArchiveReader reader(u"/Temp/missing.vcb");
    EXPECT_FALSE(reader.is_open());
    EXPECT_FALSE(reader.contains(u"VOICE_COMMAND_BACKUP_VERSION"));
    EXPECT_FALSE(reader.extract_folder(u"/Out", u"commands"));

    write("/Temp/empty.vcb", "");
    ArchiveReader empty(u"/Temp/empty.vcb");
    EXPECT_FALSE(empty.contains(u"VOICE_COMMAND_BACKUP_VERSION"));
    // A file of no bytes is a valid archive with no entries, while a missing one fails every call
    // above.
    EXPECT_TRUE(empty.extract_folder(u"/Out", u"commands"));
}

TEST_F(Archives, WriterReportsWhatItCouldNotWrite) {
    write("/Temp/src/a.tag", "data");
    // The writer does not create the missing parent folder. Later calls on it just return false.
    ArchiveWriter nowhere(u"/No Such Folder/x.vcb");
    EXPECT_FALSE(nowhere.is_open());
    EXPECT_FALSE(nowhere.begin_entry(u"VOICE_COMMAND_BACKUP_VERSION"));
    EXPECT_FALSE(nowhere.write_u32(100));
    EXPECT_FALSE(nowhere.add_file(u"/Temp/src/a.tag", u"commands/a.tag"));
    EXPECT_FALSE(nowhere.add_directory(u"/Temp/src", u"commands"));

    ArchiveWriter writer(u"/Temp/w.vcb");
    EXPECT_FALSE(writer.begin_entry(std::u16string(1025, u'n')));
    EXPECT_FALSE(writer.add_file(u"/Temp/src/missing.tag", u"commands/missing.tag"));
    // A missing source folder counts as an empty one, while a missing source file is an error.
    EXPECT_TRUE(writer.add_directory(u"/Temp/no such folder", u"commands"));
    // The refused name and the missing file must not leave half an entry header behind.
    EXPECT_EQ(read("/Temp/w.vcb"), "");
}

} // namespace
