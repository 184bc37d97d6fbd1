/*
 * Checks file access, folder walks, the drive search, program starts and shared byte buffers. Each
 * test that touches files begins with a TempDeviceRoot, whose host_path() turns a device path into
 * a host path; fixtures are mostly written there directly, and the code under test then reaches
 * them by device path. RecordingVisitor serves both the walks and the drive search by logging its
 * calls and answering false at one chosen path. ArgumentEcho installs a script as a device program
 * and hands back what the script received through a file in \Temp. The ByteBuffer tests need no
 * device root.
 */
#include "foundation/byte_buffer.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/file_walk.h"
#include "foundation/path.h"
#include "foundation/text.h"
#include "tests/support/temp_device_root.h"

#include "platform/file_test_hooks.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using os::File;

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so the file is closed before the function returns, and a file already there is
// replaced.
void write_host(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FileModes, OpenReadWriteAppendAndTruncateAsSpecified) {
    // Every block closes its File before the next one opens the same path, so the bytes one block
    // leaves are the input of the next.
    test_support::TempDeviceRoot root;
    {
        File missing(u"/Temp/missing.bin", File::READ);
        EXPECT_FALSE(missing.is_open());
        EXPECT_EQ(missing.size(), 0);
        // The null buffer is deliberate: a File that failed to open must return 0 without touching
        // the destination.
        EXPECT_EQ(missing.read(nullptr, 4), 0);
    }
    {
        File append(u"/Temp/a.bin", File::APPEND);
        ASSERT_TRUE(append.is_open());
        EXPECT_EQ(append.tell(), 0);
        EXPECT_EQ(append.write("abc", 3), 3);
    }
    {
        File append(u"\\temp\\A.BIN", File::APPEND); // case-insensitive, positioned at the end
        EXPECT_EQ(append.tell(), 3);
        // Writing at offset 3, behind "abc", makes the file "abcde", the 5 bytes the next block
        // reads.
        append.write("de", 2);
    }
    {
        File read(u"/Temp/a.bin", File::READ);
        char buffer[8] = {};
        EXPECT_EQ(read.size(), 5);
        EXPECT_EQ(read.skip(1), 1);
        // After skip(1) only 4 of the 5 bytes are left, so a request for 8 returns 4. The
        // zero-filled buffer supplies the terminator that the string comparison needs.
        EXPECT_EQ(read.read(buffer, 8), 4);
        EXPECT_STREQ(buffer, "bcde");
        EXPECT_EQ(read.write("x", 1), 0); // opened for reading only
    }
    {
        File write(u"/Temp/a.bin", File::WRITE);
        // Opening with WRITE has already emptied the 5-byte file, although nothing is written
        // here.
        EXPECT_EQ(write.size(), 0);
    }
    {
        File both(u"/Temp/a.bin", File::READ_WRITE);
        both.write("123456", 6);
        EXPECT_TRUE(both.set_size(2));
        EXPECT_EQ(both.size(), 2);
    }
}

TEST(FileInfoQueries, DescribesFilesAndFoldersAndRefusesPatterns) {
    test_support::TempDeviceRoot root;
    write_host(root.host_path("/My Documents/note.txt"), "hello");
    os::FileInfo file(u"%my_documents%/NOTE.txt");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 5u);
    EXPECT_FALSE(file.attributes() & 0x10);

    os::FileInfo folder(u"%my_documents%/");
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.attributes() & 0x10);

    // Both patterns would match the existing note.txt, so a query that passed wildcards on to a
    // file search would wrongly find it.
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/*.txt").exists());
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/n?te.txt").exists());
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/none.txt").exists());

    // The object was made with "NOTE.txt" while the host file is "note.txt", so removal has to
    // ignore case as the query does.
    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/note.txt").exists());
}

TEST(FileFolders, CreateTreeAndWalkFilesBeforeFolders) {
    test_support::TempDeviceRoot root;
    os::create_directories(u"%my_documents%/a/b/c/");
    EXPECT_TRUE(os::FileInfo(u"\\My Documents\\a\\b\\c").exists());
    // 2.txt is created before 1.txt, so the order expected below cannot come from the order of
    // creation.
    write_host(root.host_path("/My Documents/a/2.txt"), "");
    write_host(root.host_path("/My Documents/a/1.txt"), "");
    write_host(root.host_path("/My Documents/a/b/3.wav"), "");

    os::FileCollector files(os::FileCollector::FILES);
    os::walk_directory(files, u"%my_documents%/a", u"*", u"*", false);
    // Results keep the caller's folder text, macro unexpanded, and join the name to it with a
    // backslash.
    EXPECT_EQ(files.result(), (std::vector<std::u16string>{u"%my_documents%/a\\1.txt",
                                                           u"%my_documents%/a\\2.txt"}));

    os::FileCollector tree(os::FileCollector::FILES_RECURSIVE);
    // The walk's own recursion flag is false, yet 3.wav from a\b must arrive with the two files of
    // a: the descent comes from the collector's mode.
    os::walk_directory(tree, u"%my_documents%/a", u"*", u"*", false);
    EXPECT_EQ(tree.result().size(), 3u);

    os::FileCollector folders(os::FileCollector::DIRECTORIES);
    os::walk_directory(folders, u"%my_documents%/a", u"*", u"*", true);
    EXPECT_EQ(folders.result(),
              (std::vector<std::u16string>{u"%my_documents%/a\\b", u"%my_documents%/a\\b\\c"}));
}

// Records every call in order and answers false for one path.
class RecordingVisitor : public os::FileVisitor {
public:
    // An empty stop_at equals no reported path, so such a visitor answers true throughout.
    explicit RecordingVisitor(std::u16string stop_at) : stop_at_(std::move(stop_at)) {}
    bool on_file(const std::u16string& path) override {
        // The path is recorded before the answer is given, so the path that stops a walk is itself
        // the last one seen in its folder.
        seen.push_back(u"file " + path);
        return path != stop_at_;
    }
    bool on_directory(const std::u16string& path) override {
        seen.push_back(u"folder " + path);
        return path != stop_at_;
    }
    std::vector<std::u16string> seen;

private:
    std::u16string stop_at_;
};

// A false from the visitor ends the walk of the folder being listed, sub-folders included; a walk
// that recursed into that folder goes on with its own next sub-folder.
TEST(FileFolders, VisitorAnsweringFalseEndsTheWalkOfItsFolder) {
    test_support::TempDeviceRoot root;
    for (const char* file : {"1.txt", "2.txt", "a/a1.txt", "a/a2.txt", "a/deep/d.txt", "b/b1.txt"})
        write_host(root.host_path(std::string("/My Documents/w/") + file), "");
    // The empty folder c sorts last and adds a single folder call, which shows whether a walk got
    // as far as the last sub-folder.
    std::filesystem::create_directories(root.host_path("/My Documents/w/c"));
    const std::u16string w = u"%my_documents%/w\\";
    struct Case {
        const char* what;
        bool recursive;
        std::u16string stop_at;
        std::vector<std::u16string> seen;
    };
    // In the "inside a sub-folder" case, the false for a\a1.txt drops a\a2.txt and a\deep, but b,
    // b\b1.txt and c still follow. In "at the first folder", the false for a itself belongs to the
    // listing of w, so neither the contents of a nor b and c are reported.
    const Case cases[] = {
        {"at the first file", true, w + u"1.txt", {u"file " + w + u"1.txt"}},
        {"at the first folder",
         true,
         w + u"a",
         {u"file " + w + u"1.txt", u"file " + w + u"2.txt", u"folder " + w + u"a"}},
        {"at the second folder, not recursing",
         false,
         w + u"b",
         {u"file " + w + u"1.txt", u"file " + w + u"2.txt", u"folder " + w + u"a",
          u"folder " + w + u"b"}},
        {"inside a sub-folder",
         true,
         w + u"a\\a1.txt",
         {u"file " + w + u"1.txt", u"file " + w + u"2.txt", u"folder " + w + u"a",
          u"file " + w + u"a\\a1.txt", u"folder " + w + u"b", u"file " + w + u"b\\b1.txt",
          u"folder " + w + u"c"}},
        {"never",
         true,
         u"",
         {u"file " + w + u"1.txt", u"file " + w + u"2.txt", u"folder " + w + u"a",
          u"file " + w + u"a\\a1.txt", u"file " + w + u"a\\a2.txt", u"folder " + w + u"a\\deep",
          u"file " + w + u"a\\deep\\d.txt", u"folder " + w + u"b", u"file " + w + u"b\\b1.txt",
          u"folder " + w + u"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingVisitor visitor(c.stop_at);
        // The result is true even when the visitor ended the walk early, so a caller can learn of
        // the stop only from the visitor.
        EXPECT_TRUE(os::walk_directory(visitor, u"%my_documents%/w", u"*", u"*", c.recursive));
        EXPECT_EQ(visitor.seen, c.seen);
    }
}

TEST(FileDrives, StorageCardsAreOfferedWhenTheyDoNotHoldMyDocuments) {
    test_support::TempDeviceRoot root;
    std::filesystem::create_directories(root.host_path("/Storage Card"));
    write_host(root.host_path("/.talkmesh/settings"), "storage_cards=Storage Card\n");
    os::FileCollector cards(os::FileCollector::DIRECTORIES);
    os::find_drives(cards);
    EXPECT_EQ(cards.result(), std::vector<std::u16string>{u"\\Storage Card"});
}

// A card that holds My Documents, or that has 1,000,000 bytes free or less, is skipped; a false
// from the visitor ends the enumeration.
TEST(FileDrives, CardsHoldingMyDocumentsOrNearlyFullAreSkipped) {
    test_support::TempDeviceRoot root;
    for (const char* card : {"/My Documents", "/Card A", "/Card B"})
        std::filesystem::create_directories(root.host_path(card));
    // My Documents is itself listed as a card here, and none of the expected results may contain
    // it.
    write_host(root.host_path("/.talkmesh/settings"),
               "storage_cards=My Documents, Card A, Card B\n");
    struct Case {
        const char* what;
        ULONGLONG free_bytes;
        std::u16string stop_at;
        std::vector<std::u16string> seen;
    };
    const Case cases[] = {
        {"room on both", ~ULONGLONG{0}, u"", {u"folder \\Card A", u"folder \\Card B"}},
        {"just enough room", 1000001, u"", {u"folder \\Card A", u"folder \\Card B"}},
        {"a megabyte is not enough", 1000000, u"", {}},
        {"the visitor stops", ~ULONGLONG{0}, u"\\Card A", {u"folder \\Card A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformTest_LimitFreeSpace(c.free_bytes);
        RecordingVisitor visitor(c.stop_at);
        // As with the walk, true is expected even when the visitor stopped the search or no card
        // qualified.
        EXPECT_TRUE(os::find_drives(visitor));
        EXPECT_EQ(visitor.seen, c.seen);
    }
    // The last case already leaves the largest value; setting it again keeps later tests
    // independent of the order of the cases.
    PlatformTest_LimitFreeSpace(~ULONGLONG{0});
}

// A program of the device root that writes its argument count and its argument to
// "\Temp\args.txt" and ends with exit code 7.
class ArgumentEcho {
public:
    explicit ArgumentEcho(const test_support::TempDeviceRoot& root) : root_(root) {
        const std::string script = root.host_path("/Windows/echo args.exe");
        // The script writes args.tmp and then renames it, so a reader that sees args.txt finds it
        // complete. Writing args.txt directly would let the wait below pick up a half-written
        // file.
        write_host(script,
                   "#!/bin/sh\n"
                   "printf '%s|%s' \"$#\" \"$1\" > \"$TALKMESH_DEVICE/Temp/args.tmp\"\n"
                   "mv \"$TALKMESH_DEVICE/Temp/args.tmp\" \"$TALKMESH_DEVICE/Temp/args.txt\"\n"
                   "exit 7\n");
        // A file written through a stream has no execute permission, and the script could not be
        // started without it.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root.host_path("/Temp"));
    }
    // What the last start wrote, once it has; empty after the guard time.
    std::string wait_for_arguments() const {
        const std::string path = root_.host_path("/Temp/args.txt");
        // Waits at most 6000 times 10 ms, about a minute. If the file never appears, the stream
        // fails to open and the text stays empty.
        for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i)
            Sleep(10);
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Removing the file makes the next call wait for the output of the next start instead of
        // reading this one again.
        std::filesystem::remove(path);
        return text;
    }

private:
    // Held by reference, so the root must outlive this object and has to be declared before it.
    const test_support::TempDeviceRoot& root_;
};

// The file's macro is expanded; the parameters reach the program unchanged, as one argument.
TEST(FileExecute, ParametersReachTheProgramUnchanged) {
    test_support::TempDeviceRoot root;
    ArgumentEcho echo(root);
    struct Case {
        std::u16string parameters;
        std::string seen;
    };
    const Case cases[] = {
        {u"auto", "1|auto"},
        {u"\"Call Mom\"", "1|\"Call Mom\""},
        {u"%app_path%/x  two  spaces ", "1|%app_path%/x  two  spaces "},
        {u"caf\u00e9 $HOME `x` ;", "1|caf\xc3\xa9 $HOME `x` ;"},
        {u"", "0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        ASSERT_TRUE(os::execute_file(u"%windows%/echo args.exe", c.parameters));
        EXPECT_EQ(echo.wait_for_arguments(), c.seen);
    }
}

TEST(FileExecute, RefusedStartsAreReported) {
    test_support::TempDeviceRoot root;
    write_host(root.host_path("/My Documents/note.txt"), "hello");
    // The shortcut itself exists but its target is never created, so this start has to fail at the
    // target.
    write_host(root.host_path("/Windows/Start Menu/gone.lnk"), "22#\\Windows\\gone.exe");
    for (const char16_t* file : {u"%windows%/missing.exe", u"%my_documents%/note.txt",
                                 u"%my_documents%/nowhere/x.exe", u"%start_menu%/gone.lnk"}) {
        SCOPED_TRACE(liba::narrow(file));
        EXPECT_FALSE(os::execute_file(file, u"auto"));
    }
}

TEST(ByteBufferSharing, CopiesShareUntilWrittenThroughDetach) {
    liba::ByteBuffer a(4, "abcd");
    liba::ByteBuffer b(a);
    EXPECT_EQ(a.data(), b.data());
    // The write goes to the block detach() returns, which b no longer shares, so a still holds
    // "abcd".
    b.detach()[0] = 'X';
    EXPECT_EQ(std::memcmp(a.data(), "abcd", 4), 0);
    EXPECT_EQ(std::memcmp(b.data(), "Xbcd", 4), 0);

    const std::uint8_t* before = a.data();
    a.detach(); // sole owner: no copy
    EXPECT_EQ(a.data(), before);

    // Offset 1 and length 2 of "abcd" make the view "bc".
    liba::ByteBuffer view(a, 1, 2);
    std::uint8_t* own = view.detach(); // shared: gets its own block beginning at the view
    EXPECT_NE(own, a.data() + 1);
    EXPECT_EQ(std::memcmp(own, "bc", 2), 0);
}

TEST(ByteBufferCopyIn, CopiesWhatFitsAndNothingBeyondTheEnd) {
    liba::ByteBuffer target(4, "....");
    liba::ByteBuffer source(3, "xyz");
    EXPECT_EQ(target.copy_in(2, source), 2);
    EXPECT_EQ(std::memcmp(target.data(), "..xy", 4), 0);
    // An offset at the end, past it or below zero copies nothing and returns 0.
    EXPECT_EQ(target.copy_in(4, source), 0);
    EXPECT_EQ(target.copy_in(100, source), 0);
    EXPECT_EQ(target.copy_in(-1, source), 0);
    // The target holds "..xy", and 3 of its 4 bytes fit from offset 1, giving "...x". A plain
    // forward byte copy would overwrite the x before reading it and leave "....".
    EXPECT_EQ(target.copy_in(1, target), 3); // overlapping copy of itself
    EXPECT_EQ(std::memcmp(target.data(), "...x", 4), 0);
    EXPECT_EQ(target.size(), 4);
}

} // namespace
