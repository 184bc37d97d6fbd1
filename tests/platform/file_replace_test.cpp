// Replacing a file in one step: the new file takes the old one's name, or nothing changes.
#include "platform/file.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Files are prepared and checked through the host's file system, with only the replacement itself
// going through the platform call, so a result doesn't rest on the platform's own reading and
// writing.
class FileReplace : public ::testing::Test {
protected:
    void write_host(const std::string& handheld, const std::string& text) {
        fs::path path = root.host_path(handheld);
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so no open host stream is left
        // when the replacement runs.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, the same as an empty one; host_exists() tells them
    // apart.
    std::string read_host(const std::string& handheld) const {
        std::ifstream in(root.host_path(handheld), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool host_exists(const std::string& handheld) const {
        return fs::exists(root.host_path(handheld));
    }
    // Opens existing files only; the caller closes the handle.
    static HANDLE open(const char16_t* path, DWORD access, DWORD share) {
        return CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    test_support::TempDeviceRoot root;
};

TEST_F(FileReplace, TheNewFileTakesTheOldOnesNameInAnyCase) {
    write_host("/Docs/Commands.xml", "old");
    write_host("/Docs/commands.xml.new", "new");
    // The destination comes first, the source second. The destination's spelling differs from the
    // file's, and the result must still be found under the original "Commands.xml".
    ASSERT_TRUE(DeleteAndRenameFile(u"\\docs\\COMMANDS.XML", u"\\Docs\\commands.xml.new"));
    EXPECT_EQ(read_host("/Docs/Commands.xml"), "new");
    EXPECT_FALSE(host_exists("/Docs/commands.xml.new"));
}

TEST_F(FileReplace, RefusalsLeaveBothFilesAsTheyWere) {
    write_host("/Docs/a.txt", "old");
    write_host("/Docs/b.txt", "new");
    fs::create_directories(root.host_path("/Docs/folder"));
    struct Case {
        const char16_t* destination;
        const char16_t* source;
        DWORD error;
    };
    // The destination has to exist already, neither side may be a folder, and the last row names
    // one file twice in different case.
    const Case cases[] = {
        {u"\\Docs\\missing.txt", u"\\Docs\\b.txt", ERROR_FILE_NOT_FOUND},
        {u"\\Docs\\a.txt", u"\\Docs\\missing.txt", ERROR_FILE_NOT_FOUND},
        {u"\\Docs\\folder", u"\\Docs\\b.txt", ERROR_ACCESS_DENIED},
        {u"\\Docs\\a.txt", u"\\Docs\\folder", ERROR_ACCESS_DENIED},
        {u"\\Docs\\a.txt", u"\\Docs\\A.TXT", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Neighbouring rows expect the same code, so one left over from the row before could
        // otherwise pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(DeleteAndRenameFile(c.destination, c.source));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(DeleteAndRenameFile(nullptr, u"\\Docs\\b.txt"));
    EXPECT_EQ(read_host("/Docs/a.txt"), "old");
    EXPECT_EQ(read_host("/Docs/b.txt"), "new");
}

TEST_F(FileReplace, AnOpenFileOnEitherSideIsNotReplaced) {
    write_host("/Docs/a.txt", "old");
    write_host("/Docs/b.txt", "new");
    for (const char16_t* held : {u"\\Docs\\a.txt", u"\\Docs\\b.txt"}) {
        // Sharing reads and writes isn't enough: a handle opened this way on either file blocks
        // the replacement.
        HANDLE h = open(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetLastError(0);
        EXPECT_FALSE(DeleteAndRenameFile(u"\\Docs\\a.txt", u"\\Docs\\b.txt"));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        // Closed within the pass, so that only one file is held at a time and the last call,
        // identical to the refused ones, succeeds.
        CloseHandle(h);
    }
    EXPECT_EQ(read_host("/Docs/a.txt"), "old");
    EXPECT_TRUE(DeleteAndRenameFile(u"\\Docs\\a.txt", u"\\Docs\\b.txt"));
    EXPECT_EQ(read_host("/Docs/a.txt"), "new");
}

} // namespace
