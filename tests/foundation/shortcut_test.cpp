// Shortcut files as the platform writes them, read by the platform's starter and by the system's
// own text reader the way the hold keys read them: both see the same command line.
#include "foundation/file.h"
#include "foundation/text_file.h"
#include "tests/support/temp_device_root.h"

#include "platform/file.h"
#include "platform/kernel.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Creates missing parent folders first. The stream is a temporary that closes at the end of its
// statement, so the file is complete when the function returns.
void write_host(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The hold keys' reading: the whole text, the decimal length before "#", that many characters.
std::optional<std::u16string> hold_key_command(const std::u16string& path) {
    os::File file(path, os::File::READ);
    if (!file.is_open())
        return std::nullopt;
    const std::u16string text = liba::read_text(file, liba::kWholeText);
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string::npos)
        return std::nullopt;
    // Builds the length digit by digit, so "19#" gives 1 * 10 + 9 = 19. The text before "#" must
    // be digits, which holds for the files SHCreateShortcut makes in this test.
    std::size_t n = 0;
    for (std::size_t i = 0; i < hash; ++i)
        n = n * 10 + std::size_t(text[i] - u'0');
    // substr stops at the end of the text when n is larger than what is left.
    return text.substr(hash + 1, n);
}

// Provides a device root with two small programs that record how they were called, so a test can
// start a shortcut and compare what arrived.
class Shortcut : public ::testing::Test {
protected:
    Shortcut() {
        // Each program writes its argument count and its argument to "\Temp\args.txt".
        for (const char* program : {"/Windows/echo.exe", "/Windows/Grüße/my echo.exe"}) {
            // The script prints count|first argument: "0|" means no argument and "1|past" one. It
            // finds the device root through the environment variable TALKMESH_DEVICE. The second
            // program's path has a space and non-ASCII letters, so it needs quoting and proper
            // conversion.
            write_host(
                root.host_path(program),
                "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$TALKMESH_DEVICE/Temp/args.txt\"\n");
            // A newly written file is not executable, and the scripts are started as programs.
            std::filesystem::permissions(root.host_path(program),
                                         std::filesystem::perms::owner_all);
        }
        std::filesystem::create_directories(root.host_path("/Temp"));
    }
    // Gives an empty string when no program ran, which the refused cases expect.
    std::string arguments() const {
        std::ifstream in(root.host_path("/Temp/args.txt"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Starts the shortcut and waits for its program; the last error when it is refused.
    DWORD start(const char16_t* shortcut) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        // Asks for the process handle, which start() then waits on and must close.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = shortcut;
        if (!ShellExecuteEx(&info))
            return GetLastError();
        // The program writes args.txt while it runs, so reading it before the process ends could
        // find it missing or incomplete.
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
        return ERROR_SUCCESS;
    }

    test_support::TempDeviceRoot root;
};

TEST_F(Shortcut, BothReadersSeeTheCommandLineTheShortcutWasMadeWith) {
    struct Case {
        const char16_t* command_line;
        DWORD started;
        std::string seen;
    };
    // What follows the program name arrives as one argument with its quotes kept, so the count is
    // 1 even for -x "a b". An empty command line can be stored but not started.
    const Case cases[] = {
        {u"\"\\Windows\\Grüße\\my echo.exe\" -x \"a b\"", ERROR_SUCCESS, "1|-x \"a b\""},
        {u"\\Windows\\echo.exe Grüße 日本 #3", ERROR_SUCCESS, "1|Grüße 日本 #3"},
        {u"\\Windows\\echo.exe", ERROR_SUCCESS, "0|"},
        {u"", ERROR_BAD_FORMAT, ""},
    };
    for (const Case& c : cases) {
        const std::u16string line = c.command_line;
        SCOPED_TRACE(c.seen);
        // Removes the previous case's output, which a refused start would otherwise seem to have
        // produced.
        std::filesystem::remove(root.host_path("/Temp/args.txt"));
        const char16_t* path = u"\\Windows\\Start Menu\\Echo.lnk";
        // SHCreateShortcut refuses an existing file, so the last case's shortcut has to go first.
        DeleteFileW(path);
        CreateDirectoryW(u"\\Windows\\Start Menu", nullptr);
        ASSERT_TRUE(SHCreateShortcut(path, c.command_line));
        EXPECT_EQ(hold_key_command(path), line);
        EXPECT_EQ(start(path), c.started);
        EXPECT_EQ(arguments(), c.seen);
    }
    EXPECT_FALSE(SHCreateShortcut(u"\\Windows\\Start Menu\\Echo.lnk", u"\\Windows\\echo.exe"))
        << "an existing shortcut is not overwritten";
}

TEST_F(Shortcut, LengthIsClampedToTheTextAndAMissingOrNegativeOneIsNoShortcut) {
    struct Case {
        std::string bytes;
        DWORD started;
        std::string seen;
    };
    // "\Windows\echo.exe" has 17 characters, so a length of 19 takes in the space and the "a" but
    // not the "b". The very long number must act as a large length and not wrap round to a small
    // one.
    const Case cases[] = {
        {"999#\\Windows\\echo.exe past", ERROR_SUCCESS, "1|past"},
        {"19#\\Windows\\echo.exe ab", ERROR_SUCCESS, "1|a"},
        {"\\Windows\\echo.exe", ERROR_BAD_FORMAT, ""},
        {"#\\Windows\\echo.exe", ERROR_BAD_FORMAT, ""},
        {"-5#\\Windows\\echo.exe", ERROR_BAD_FORMAT, ""},
        {"99999999999999999999999#\\Windows\\echo.exe", ERROR_SUCCESS, "0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::filesystem::remove(root.host_path("/Temp/args.txt"));
        write_host(root.host_path("/Windows/damaged.lnk"), c.bytes);
        EXPECT_EQ(start(u"\\Windows\\damaged.lnk"), c.started);
        EXPECT_EQ(arguments(), c.seen);
    }
}

} // namespace
