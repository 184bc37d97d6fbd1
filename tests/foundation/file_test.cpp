#include "foundation/byte_buffer.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/file_walk.h"
#include "foundation/path.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using os::File;

void write_host(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FileModes, OpenReadWriteAppendAndTruncateAsSpecified) {
    test_support::TempDeviceRoot root;
    {
        File missing(u"/Temp/missing.bin", File::READ);
        EXPECT_FALSE(missing.is_open());
        EXPECT_EQ(missing.size(), 0);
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
        append.write("de", 2);
    }
    {
        File read(u"/Temp/a.bin", File::READ);
        char buffer[8] = {};
        EXPECT_EQ(read.size(), 5);
        EXPECT_EQ(read.skip(1), 1);
        EXPECT_EQ(read.read(buffer, 8), 4);
        EXPECT_STREQ(buffer, "bcde");
        EXPECT_EQ(read.write("x", 1), 0); // opened for reading only
    }
    {
        File write(u"/Temp/a.bin", File::WRITE);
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

    EXPECT_FALSE(os::FileInfo(u"%my_documents%/*.txt").exists());
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/n?te.txt").exists());
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/none.txt").exists());

    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(os::FileInfo(u"%my_documents%/note.txt").exists());
}

TEST(FileFolders, CreateTreeAndWalkFilesBeforeFolders) {
    test_support::TempDeviceRoot root;
    os::create_directories(u"%my_documents%/a/b/c/");
    EXPECT_TRUE(os::FileInfo(u"\\My Documents\\a\\b\\c").exists());
    write_host(root.host_path("/My Documents/a/2.txt"), "");
    write_host(root.host_path("/My Documents/a/1.txt"), "");
    write_host(root.host_path("/My Documents/a/b/3.wav"), "");

    os::FileCollector files(os::FileCollector::FILES);
    os::walk_directory(files, u"%my_documents%/a", u"*", u"*", false);
    EXPECT_EQ(files.result(), (std::vector<std::u16string>{u"%my_documents%/a\\1.txt",
                                                           u"%my_documents%/a\\2.txt"}));

    os::FileCollector tree(os::FileCollector::FILES_RECURSIVE);
    os::walk_directory(tree, u"%my_documents%/a", u"*", u"*", false);
    EXPECT_EQ(tree.result().size(), 3u);

    os::FileCollector folders(os::FileCollector::DIRECTORIES);
    os::walk_directory(folders, u"%my_documents%/a", u"*", u"*", true);
    EXPECT_EQ(folders.result(),
              (std::vector<std::u16string>{u"%my_documents%/a\\b", u"%my_documents%/a\\b\\c"}));
}

TEST(FileDrives, StorageCardsAreOfferedWhenTheyDoNotHoldMyDocuments) {
    test_support::TempDeviceRoot root;
    std::filesystem::create_directories(root.host_path("/Storage Card"));
    write_host(root.host_path("/.talkmesh/settings"), "storage_cards=Storage Card\n");
    os::FileCollector cards(os::FileCollector::DIRECTORIES);
    os::find_drives(cards);
    EXPECT_EQ(cards.result(), std::vector<std::u16string>{u"\\Storage Card"});
}

TEST(ByteBufferSharing, CopiesShareUntilWrittenThroughDetach) {
    liba::ByteBuffer a(4, "abcd");
    liba::ByteBuffer b(a);
    EXPECT_EQ(a.data(), b.data());
    b.detach()[0] = 'X';
    EXPECT_EQ(std::memcmp(a.data(), "abcd", 4), 0);
    EXPECT_EQ(std::memcmp(b.data(), "Xbcd", 4), 0);

    const std::uint8_t* before = a.data();
    a.detach(); // sole owner: no copy
    EXPECT_EQ(a.data(), before);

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
    EXPECT_EQ(target.copy_in(4, source), 0);
    EXPECT_EQ(target.copy_in(100, source), 0);
    EXPECT_EQ(target.copy_in(-1, source), 0);
    EXPECT_EQ(target.copy_in(1, target), 3); // overlapping copy of itself
    EXPECT_EQ(std::memcmp(target.data(), "...x", 4), 0);
    EXPECT_EQ(target.size(), 4);
}

} // namespace
