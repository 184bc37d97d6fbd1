// Starting programs and shortcuts: the command line as one argument, a waitable process with its
// exit code, and refusals with their reasons.
#include "platform/kernel.h"
#include "platform/shell.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void write_host(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A device root with "\Windows\echo.exe", which writes its argument count and first argument to
// "\Temp\args.txt" and ends with exit code 7.
class ShellExecute : public ::testing::Test {
protected:
    ShellExecute() {
        const std::string program = root.host_path("/Windows/echo.exe");
        write_host(program, "#!/bin/sh\n"
                            "printf '%s|%s' \"$#\" \"$1\" > \"$TALKMESH_DEVICE/Temp/args.txt\"\n"
                            "exit 7\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(root.host_path("/Temp"));
    }
    std::string arguments() const {
        std::ifstream in(root.host_path("/Temp/args.txt"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Starts `file` with `parameters`, waits for the program's end and returns its exit code.
    DWORD run(const char16_t* file, const char16_t* parameters) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = u"open";
        info.lpFile = file;
        info.lpParameters = parameters;
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteEx(&info)) {
            ADD_FAILURE() << "refused: " << GetLastError();
            return 0;
        }
        EXPECT_NE(info.hProcess, nullptr);
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        CloseHandle(info.hProcess);
        return code;
    }

    test_support::TempDeviceRoot root;
};

TEST_F(ShellExecute, ProgramGetsTheParametersAsOneUnchangedArgument) {
    struct Case {
        const char16_t* parameters;
        std::string seen;
    };
    for (const Case& c :
         {Case{u"auto", "1|auto"}, Case{u"\"Call Mom\" -x", "1|\"Call Mom\" -x"},
          Case{u" %windows% ", "1| %windows% "}, Case{u"", "0|"}, Case{nullptr, "0|"}}) {
        SCOPED_TRACE(c.seen);
        EXPECT_EQ(run(u"\\windows\\ECHO.exe", c.parameters), 7u);
        EXPECT_EQ(arguments(), c.seen);
    }
}

TEST_F(ShellExecute, ShortcutStartsItsTargetWithItsArgumentsThenTheParameters) {
    write_host(root.host_path("/Windows/Start Menu/Echo.lnk"), "21#\"\\Windows\\echo.exe\" -x\r\n");
    write_host(root.host_path("/Windows/Start Menu/Bare.lnk"), "16#\\Windows\\echo.exe");
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Echo.lnk", u"auto"), 7u);
    EXPECT_EQ(arguments(), "1|-x auto");
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Echo.lnk", u""), 7u);
    EXPECT_EQ(arguments(), "1|-x");
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Bare.lnk", u"auto"), 7u);
    EXPECT_EQ(arguments(), "1|auto");
}

TEST_F(ShellExecute, RefusedStartsSayWhy) {
    write_host(root.host_path("/My Documents/note.txt"), "hello");
    write_host(root.host_path("/Windows/broken.lnk"), "no number");
    write_host(root.host_path("/Windows/gone.lnk"), "16#\\Windows\\gone.exe");
    struct Case {
        const char16_t* file;
        DWORD error;
    };
    for (const Case& c : {Case{u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND},
                          Case{u"\\Nowhere\\x.exe", ERROR_PATH_NOT_FOUND},
                          Case{u"\\My Documents\\note.txt", ERROR_NO_ASSOCIATION},
                          Case{u"\\Windows", ERROR_NO_ASSOCIATION},
                          Case{u"\\Windows\\broken.lnk", ERROR_BAD_FORMAT},
                          Case{u"\\Windows\\gone.lnk", ERROR_FILE_NOT_FOUND}}) {
        SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = c.file;
        info.lpParameters = u"auto";
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteEx(&info));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(info.hProcess, nullptr);
    }
    EXPECT_FALSE(ShellExecuteEx(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
