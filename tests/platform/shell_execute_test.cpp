// Starting programs and shortcuts: the command line as one argument, a waitable process with its
// exit code, and refusals with their reasons.
#include "platform/display_settings.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Missing parent folders are made first, because std::ofstream creates files but no directories.
// Binary mode keeps the "\r\n" of a shortcut file as written. The stream is a temporary, so it is
// flushed and closed at the end of the statement, and the file is complete before a test starts or
// opens it.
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
        // The script joins its argument count and first argument with a bar and adds no newline,
        // so tests can compare the file exactly: "1|auto" is one argument, "0|" is none. A command
        // line split at its blanks would show up as a count above one.
        write_host(program, "#!/bin/sh\n"
                            "printf '%s|%s' \"$#\" \"$1\" > \"$TALKMESH_DEVICE/Temp/args.txt\"\n"
                            "exit 7\n");
        // A file written through a stream gets no execute permission on a Unix host, so without
        // this step the host could not start the script.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The script's output redirection creates args.txt but not its folder, so "/Temp" has to
        // exist before the first run.
        std::filesystem::create_directories(root.host_path("/Temp"));
    }
    // Gives the text left by the latest run, since the script's ">" empties the file each time.
    // Call it after run(), which waits for the program's end; earlier the file could be missing,
    // half written or left from the run before. A missing file reads as an empty string.
    std::string arguments() const {
        std::ifstream in(root.host_path("/Temp/args.txt"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Starts `file` with `parameters`, waits for the program's end and returns its exit code.
    DWORD run(const char16_t* file, const char16_t* parameters) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        // This flag makes ShellExecuteEx hand back the process handle. The caller then owns it,
        // which is why run() closes it at the end.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = u"open";
        info.lpFile = file;
        info.lpParameters = parameters;
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteEx(&info)) {
            ADD_FAILURE() << "refused: " << GetLastError();
            // A refused start returns 0, which cannot pass for the 7 that the script ends with, so
            // the caller's own check fails as well.
            return 0;
        }
        EXPECT_NE(info.hProcess, nullptr);
        // The wait comes before the exit code is read, because a process that is still running
        // reports STILL_ACTIVE instead of its real code.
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
    // Quotes, inner blanks, outer blanks and percent signs all have to arrive as written: "Call
    // Mom" with its quotes and the -x after it is still a single argument. Null parameters give
    // "0|", no argument at all, rather than one empty argument.
    for (const Case& c :
         {Case{u"auto", "1|auto"}, Case{u"\"Call Mom\" -x", "1|\"Call Mom\" -x"},
          Case{u" %windows% ", "1| %windows% "}, Case{u"", "0|"}, Case{nullptr, "0|"}}) {
        SCOPED_TRACE(c.seen);
        // The path differs in case from the file on disk, "/Windows/echo.exe", so each row also
        // checks that device paths are found whatever their case.
        EXPECT_EQ(run(u"\\windows\\ECHO.exe", c.parameters), 7u);
        EXPECT_EQ(arguments(), c.seen);
    }
}

TEST_F(ShellExecute, ShortcutStartsItsTargetWithItsArgumentsThenTheParameters) {
    // The number before "#" is the length of the command that follows. Here the quoted path takes
    // 19 characters and " -x" three more, 22 in all, with the line end left out. The bare path in
    // the next file has 17.
    write_host(root.host_path("/Windows/Start Menu/Echo.lnk"), "22#\"\\Windows\\echo.exe\" -x\r\n");
    write_host(root.host_path("/Windows/Start Menu/Bare.lnk"), "17#\\Windows\\echo.exe");
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Echo.lnk", u"auto"), 7u);
    // The shortcut's own "-x" comes first, then one blank, then the caller's "auto". The count
    // stays 1 because the joined text is passed on as a single argument.
    EXPECT_EQ(arguments(), "1|-x auto");
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Echo.lnk", u""), 7u);
    EXPECT_EQ(arguments(), "1|-x");
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Bare.lnk", u"auto"), 7u);
    EXPECT_EQ(arguments(), "1|auto");
}

TEST_F(ShellExecute, RefusedStartsSayWhy) {
    write_host(root.host_path("/My Documents/note.txt"), "hello");
    write_host(root.host_path("/Windows/broken.lnk"), "no number");
    // This shortcut is well formed, with 17 characters as announced, but its target does not
    // exist. It therefore fails like a missing program, while broken.lnk fails for its format.
    write_host(root.host_path("/Windows/gone.lnk"), "17#\\Windows\\gone.exe");
    struct Case {
        const char16_t* file;
        DWORD error;
    };
    // The rows keep the reasons apart: a missing file in an existing folder, a missing folder, an
    // existing file or folder that nothing opens, and a shortcut that cannot be read. Programs
    // that show these errors to the user depend on the difference.
    for (const Case& c : {Case{u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND},
                          Case{u"missing", ERROR_FILE_NOT_FOUND}, Case{u"", ERROR_FILE_NOT_FOUND},
                          Case{u"\\Nowhere\\x.exe", ERROR_PATH_NOT_FOUND},
                          Case{u"\\My Documents\\note.txt", ERROR_NO_ASSOCIATION},
                          Case{u"\\Windows", ERROR_NO_ASSOCIATION},
                          Case{u"\\Windows\\broken.lnk", ERROR_BAD_FORMAT},
                          Case{u"\\Windows\\gone.lnk", ERROR_FILE_NOT_FOUND}}) {
        // Copies each UTF-16 unit into one char for the failure message. That is enough for the
        // plain ASCII names in this table.
        SCOPED_TRACE(std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)));
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = c.file;
        info.lpParameters = u"auto";
        // Neighbouring rows expect the same code, so a value left from the row before could hide a
        // call that sets no error. Clearing it first ties the checked value to this call.
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteEx(&info));
        EXPECT_EQ(GetLastError(), c.error);
        // The handle was asked for through fMask, yet a refused start leaves it null, so the
        // caller has nothing to wait for or close.
        EXPECT_EQ(info.hProcess, nullptr);
    }
    EXPECT_FALSE(ShellExecuteEx(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Writes one string value under HKEY_CLASSES_ROOT, creating the key if needed. The size is given
// in bytes and includes the terminator: "notefile" has 8 characters and is stored as (8 + 1) * 2 =
// 18 bytes. A failed ASSERT leaves just this helper; the calling test goes on.
void set_class_default(const std::u16string& key_path, const std::u16string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(ShellExecute, BareNamesAreProgramsOfTheWindowsFolder) {
    // A name without a folder is looked up in "\Windows", and ".exe" is added when it has no
    // extension. So "echo" and "Echo.EXE" both reach "\Windows\echo.exe".
    EXPECT_EQ(run(u"echo", u"a"), 7u);
    EXPECT_EQ(arguments(), "1|a");
    EXPECT_EQ(run(u"Echo.EXE", u"b"), 7u);
    EXPECT_EQ(arguments(), "1|b");
}

TEST_F(ShellExecute, DocumentsOpenWithTheProgramOfTheirClass) {
    // Finding the program takes two lookups: the extension's key names a class, and that class's
    // Shell\Open\Command holds the command line. Both must be present for a document to open.
    set_class_default(u".note", u"notefile");
    // "%1" stands for the document's path and "%*" for the caller's parameters. The program is
    // itself a bare name, so it is found in the Windows folder as in the test before.
    set_class_default(u"notefile\\Shell\\Open\\Command", u"\"echo.exe\" \"%1\" -p %*");
    set_class_default(u".bad", u"badfile");
    // The opening quote is never closed, so no program name can be read from this command. The
    // document is then refused as if it had no class.
    set_class_default(u"badfile\\Shell\\Open\\Command", u"\"\\Windows\\unclosed.exe %1");
    set_class_default(u".cab", u"cabfile");
    // This command is well formed, but its program is not in the device root. The refusal is
    // therefore a missing file, not a missing association.
    set_class_default(u"cabfile\\Shell\\Open\\Command", u"\"\\Windows\\wceload.exe\" \"%1\"");
    // The extension is in capitals while the class was set for ".note", so opening this file also
    // checks that extensions match regardless of case. The "%1" in the name is bait for a second
    // round of replacement.
    write_host(root.host_path("/My Documents/a %1 b.NOTE"), "x");
    write_host(root.host_path("/My Documents/odd.bad"), "x");
    write_host(root.host_path("/My Documents/setup.cab"), "x");
    write_host(root.host_path("/Windows/Start Menu/Note.lnk"),
               "30#\"\\My Documents\\a %1 b.NOTE\"");
    // The document's name is filled in once, never read again as a marker.
    EXPECT_EQ(run(u"\\My Documents\\a %1 b.NOTE", u"%1 x"), 7u);
    EXPECT_EQ(arguments(), "1|\"\\My Documents\\a %1 b.NOTE\" -p %1 x");
    // The shortcut's target is a document, not a program, so the start goes from the shortcut to
    // the document and on through its class.
    EXPECT_EQ(run(u"\\Windows\\Start Menu\\Note.lnk", u""), 7u);
    EXPECT_EQ(arguments(), "1|\"\\My Documents\\a %1 b.NOTE\" -p ");

    struct Case {
        const char16_t* file;
        DWORD error;
    };
    for (const Case& c : {Case{u"\\My Documents\\odd.bad", ERROR_NO_ASSOCIATION},
                          Case{u"\\My Documents\\setup.cab", ERROR_FILE_NOT_FOUND}}) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.lpFile = c.file;
        EXPECT_FALSE(ShellExecuteEx(&info));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ShellExecute, OverLongNamesAndCommandLinesAreRefused) {
    // With 9 characters before and 4 after the run of 300, the path has 313, more than the 260 of
    // MAX_PATH. Its length is reported instead of the missing file. Both strings are named
    // variables because the cases hold bare pointers into them.
    const std::u16string long_name = u"\\Windows\\" + std::u16string(300, u'e') + u".exe";
    const std::u16string long_line(40000, u'x');
    struct Case {
        const char16_t* file;
        const char16_t* parameters;
        DWORD error;
    };
    // The second row names a program that exists and can be started, so its refusal comes from the
    // length of the parameters alone.
    for (const Case& c :
         {Case{long_name.c_str(), u"", ERROR_FILENAME_EXCED_RANGE},
          Case{u"\\Windows\\echo.exe", long_line.c_str(), ERROR_INVALID_PARAMETER}}) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.lpFile = c.file;
        info.lpParameters = c.parameters;
        EXPECT_FALSE(ShellExecuteEx(&info));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ShellExecute, ProcessHandleNamesItsProgramUntilItEnds) {
    const std::string program = root.host_path("/Windows/wait.exe");
    // The script loops until "/Temp/go" appears, which lets the test decide when the process ends
    // instead of relying on timing.
    write_host(program, "#!/bin/sh\n"
                        "while [ ! -e \"$TALKMESH_DEVICE/Temp/go\" ]; do sleep 0.01; done\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = u"wait";
    ASSERT_TRUE(ShellExecuteEx(&info));
    WCHAR path[260];
    // GetModuleFileNameW accepts a process handle in place of a module handle. The answer is the
    // device path with folder and extension filled in, not the host path of the script and not the
    // bare "wait" that was asked for.
    const DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(info.hProcess), path, 260);
    EXPECT_EQ(std::u16string(path, n), u"\\Windows\\wait.exe");
    // Lets the script end. This must come after the name check above, which needs a running
    // process, and before the wait below, which would otherwise last forever.
    write_host(root.host_path("/Temp/go"), "");
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    // The handle is still open here, but its process has ended, so the lookup returns 0 with
    // ERROR_INVALID_HANDLE. Code that wants the name has to ask while the program runs.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(info.hProcess), path, 260), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(info.hProcess);
}

TEST(ProcessPaths, OwnProcessIsKnownWithoutADeviceAndOthersAreNot) {
    test_support::TempDeviceRoot root;
    WCHAR own[260];
    // A null module means the calling process itself. The result serves as the reference for the
    // lookup through an opened handle.
    const DWORD own_length = GetModuleFileNameW(nullptr, own, 260);
    ASSERT_GT(own_length, 0u);
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    WCHAR path[260];
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(self), path, 260), own_length);
    EXPECT_EQ(std::u16string(path), std::u16string(own));
    CloseHandle(self);
    // After CloseHandle the old value is just a number. The lookup has to notice that and return 0
    // instead of the former name.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(self), path, 260), 0u)
        << "a closed handle names nothing";
    // Ids that are not processes of the device are refused. That includes 1, although a Unix host
    // normally has a process with that id.
    for (DWORD pid : {DWORD(0), DWORD(1), DWORD(0x7FFFFFF0)}) {
        EXPECT_EQ(OpenProcess(0, FALSE, pid), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(CoreLibrary, OffersOnlyTheDisplayChangeWhichFailsWithoutADevice) {
    test_support::TempDeviceRoot root;
    HMODULE core = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    // An export that the library does not offer comes back as null, so programs that probe for a
    // function can tell that it is absent.
    EXPECT_EQ(GetProcAddressW(core, u"AllKeys"), nullptr);
    EXPECT_EQ(GetProcAddressW(core, u"SetKMode"), nullptr);
    // The pointer passes through the neutral type void (*)() on its way to the real signature. It
    // must be called through CHANGEDISPLAYSETTINGSEX and not through the type in between.
    auto change = reinterpret_cast<CHANGEDISPLAYSETTINGSEX>(
        reinterpret_cast<void (*)()>(GetProcAddressW(core, u"ChangeDisplaySettingsEx")));
    ASSERT_NE(change, nullptr);
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    // CDS_TEST asks whether a change would work without making it. Without a device the answer is
    // a failure, while a display name that does not exist counts as a bad parameter.
    EXPECT_EQ(change(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_FAILED);
    EXPECT_EQ(change(u"DISPLAY2", &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_BADPARAM);
    // Asking which orientations are possible works even without a device. The answer comes back in
    // dmDisplayOrientation as a mask: 1 | 2 | 4 = 7 for the three turned positions.
    mode.dmFields = DM_DISPLAYQUERYORIENTATION;
    EXPECT_EQ(change(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(mode.dmDisplayOrientation, DWORD(DMDO_90 | DMDO_180 | DMDO_270));
    FreeLibrary(core);
}

} // namespace
