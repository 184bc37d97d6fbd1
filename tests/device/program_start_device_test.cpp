// Programs started on the device: each start is recorded with its verbatim command line, other
// processes' programs are known by their id, the system's stand-in programs show their windows,
// and programs turn the screen through the core library.
#include "platform/display_settings.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "tests/device/device_fixture.h"
#include "tests/device/started_programs.h"
#include "tests/device/steered_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace device_test {
namespace {

// The title of the top-level window of a process, once it shows one.
std::string title_of(const std::string& pid) {
    // A program shows its window some time after its start, so the list is asked for again until
    // the process appears in it or a minute has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(devicectl({"windows"}).out);
        std::string line;
        std::getline(lines, line); // the heading
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string hwnd, owner, visible, foreground, class_name, title;
            words >> hwnd >> owner >> visible >> foreground >> class_name;
            // The first five columns hold no blanks, but a title may, so it is the whole rest of
            // the line. A window without a title gives an empty string.
            std::getline(words >> std::ws, title);
            if (owner == pid)
                return title;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // This text differs from an empty title, so a failed comparison tells the two apart.
    return "(no window)";
}

// Each UTF-16 unit is cut to one byte, which is right only for ASCII text such as the paths used
// here.
std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Starts a file; the last error when the shell refuses, else 0.
DWORD open_file(const std::u16string& file, const std::u16string& parameters = u"") {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // With this flag the shell hands back a process handle that the caller owns, which is why a
    // successful start has to close it below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteEx(&info))
        return GetLastError();
    CloseHandle(info.hProcess);
    return 0;
}

// The program of another process, through OpenProcess and GetModuleFileNameW; the last error
// as text when either refuses.
std::string program_of(const std::string& pid) {
    // The id comes as text from a listing or a start record; std::stoul throws when it is not a
    // number, which fails the test.
    HANDLE process = OpenProcess(0, FALSE, DWORD(std::stoul(pid)));
    if (!process)
        return "error " + std::to_string(GetLastError());
    WCHAR path[260];
    // On Windows CE a process handle may stand where a module handle is expected, and the call
    // then names that process's program. It returns the length without the terminator, or 0 on
    // failure.
    const DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(process), path, 260);
    CloseHandle(process);
    if (n == 0)
        return "error " + std::to_string(GetLastError());
    return narrow(std::u16string(path, n));
}

// Tests that start programs. Each start leaves a real process behind, so the fixture ends them
// itself.
class ProgramStartDevice : public DeviceTest {
protected:
    void TearDown() override {
        // This also runs when an ASSERT left the test early, and it comes before the base class
        // takes down its own part.
        end_started_programs();
        DeviceTest::TearDown();
    }
    void write(const std::string& handheld, const std::string& bytes) {
        const std::string host = root_.host_path(handheld);
        // Opening a stream for writing does not create missing folders, so they are made first.
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the shell is asked to open it.
        std::ofstream(host, std::ios::binary) << bytes;
    }
};

TEST_F(ProgramStartDevice, EveryKindOfStartIsRecordedWithItsVerbatimCommandLine) {
    write("/Program Files/Zarni/Talkmesh/Talkmesh Help.htm", "<html></html>");
    // The number before "#" counts the characters after it: 19 for the path, one blank and 5 for
    // "x,1,2" make 25.
    write("/Windows/Start Menu/Programs/Settings.lnk", "25#\\Windows\\ctlpnl.exe x,1,2");
    write("/My Documents/Setup.CAB", "MSCF");
    struct Case {
        std::u16string file, parameters;
        std::string program, line;
    };
    // The cases cover a full path, a bare name that gains \Windows and .exe, a name whose capitals
    // are kept, a shortcut that supplies its own arguments, and two documents whose quoted path
    // becomes the command line of the program that opens them. Blanks, quotes and %1 in the
    // parameters must arrive unchanged.
    const Case cases[] = {
        {u"\\Windows\\ctlpnl.exe", u"cplmain.cpl,4,0", "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0"},
        {u"contrast", u"", "\\Windows\\contrast.exe", ""},
        {u"BACKLIGHT.EXE", u" \"two words\" %1 ", "\\Windows\\BACKLIGHT.EXE", " \"two words\" %1 "},
        {u"\\Windows\\Start Menu\\Programs\\Settings.lnk", u"", "\\Windows\\ctlpnl.exe", "x,1,2"},
        {u"\\program files\\zarni\\talkmesh\\Talkmesh Help.htm", u"", "\\Windows\\iexplore.exe",
         "\"\\program files\\zarni\\talkmesh\\Talkmesh Help.htm\""},
        {u"\\My Documents\\Setup.CAB", u"", "\\Windows\\wceload.exe",
         "\"\\My Documents\\Setup.CAB\""},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.file));
        ASSERT_EQ(open_file(c.file, c.parameters), 0u);
        const std::vector<Started> list = started();
        // The list grows over the whole test, so exactly one new record per start is required, and
        // back() is then the start just made.
        ASSERT_EQ(list.size(), ++count);
        EXPECT_EQ(list.back().program, c.program);
        EXPECT_EQ(list.back().line, c.line);
        // The record and the device's own knowledge of the process are separate answers and must
        // agree.
        EXPECT_EQ(program_of(list.back().pid), c.program) << "the device knows the process";
    }
}

TEST_F(ProgramStartDevice, RefusedStartsAreLoggedAndNotRecorded) {
    // The file has to exist, so that its refusal is about the missing association and not about a
    // missing file.
    write("/My Documents/notes.xyz", "?");
    struct Case {
        std::u16string file, parameters;
        DWORD error;
    };
    // The last two cases are about length: 40,000 characters of parameters, and a path of 1 + 300
    // + 4 = 305 characters, above the 260 of MAX_PATH.
    const Case cases[] = {
        {u"\\My Documents\\notes.xyz", u"", ERROR_NO_ASSOCIATION},
        {u"\\Windows\\nothing.exe", u"", ERROR_FILE_NOT_FOUND},
        {u"nothing", u"", ERROR_FILE_NOT_FOUND},
        {u"\\Windows\\ctlpnl.exe", std::u16string(40000, u'x'), ERROR_INVALID_PARAMETER},
        {u"\\" + std::u16string(300, u'a') + u".exe", u"", ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        // Only the first 40 characters go into the trace, which keeps the 305-character name out
        // of the messages.
        SCOPED_TRACE(narrow(c.file.substr(0, 40)));
        EXPECT_EQ(open_file(c.file, c.parameters), c.error);
    }
    EXPECT_TRUE(started().empty());
    EXPECT_NE(device_log().find("could not open \"\\My Documents\\notes.xyz\""), std::string::npos);
}

TEST_F(ProgramStartDevice, ControlPanelNamesItsAppletAndPageAndItsPathEndsWithIt) {
    ASSERT_EQ(open_file(u"\\Windows\\ctlpnl.exe", u"cplmain.cpl,4,0"), 0u);
    const Started start = started().at(0);
    const std::string pid = start.pid;
    EXPECT_EQ(title_of(pid), "cplmain.cpl,4,0");
    EXPECT_EQ(program_of(pid), "\\Windows\\ctlpnl.exe");
    end_started(start);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The device may learn of the end a little later, so the question is repeated. 87 is
    // ERROR_INVALID_PARAMETER, what OpenProcess gives for an id that names no process.
    while (program_of(pid) != "error 87" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked once more after the loop, so that running out of time counts as a failure.
    EXPECT_EQ(program_of(pid), "error 87") << "an ended process cannot be opened";
}

TEST_F(ProgramStartDevice, CoreLibraryTurnsTheScreenAndReportsItsOrientation) {
    HMODULE core = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    // A name the library does not offer gives null, so a program that looks it up can tell it is
    // missing.
    EXPECT_EQ(GetProcAddressW(core, u"AllKeys"), nullptr);
    EXPECT_EQ(GetProcAddressW(core, u"SetKMode"), nullptr);
    auto change = reinterpret_cast<CHANGEDISPLAYSETTINGSEX>(
        reinterpret_cast<void (*)()>(GetProcAddressW(core, u"ChangeDisplaySettingsEx")));
    ASSERT_NE(change, nullptr);
    // Asks for the current orientation without turning anything: with CDS_TEST the answer is
    // written into the structure. The 99 put in beforehand is no orientation, so a call that wrote
    // nothing would show.
    auto orientation = [&] {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_DISPLAYORIENTATION;
        mode.dmDisplayOrientation = 99;
        EXPECT_EQ(change(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
        return mode.dmDisplayOrientation;
    };
    EXPECT_EQ(orientation(), DWORD(DMDO_0));
    DEVMODEW turn{};
    turn.dmSize = sizeof turn;
    turn.dmFields = DM_DISPLAYORIENTATION;
    turn.dmDisplayOrientation = DMDO_90;
    EXPECT_EQ(change(nullptr, &turn, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(orientation(), DWORD(DMDO_90));
    EXPECT_NE(devicectl({"status"}).out.find("rotation: 90\n"), std::string::npos);
    // A turn made from outside must be seen through the library too, as the turn made through the
    // library was seen in devicectl's status.
    ASSERT_EQ(devicectl({"rotate", "180"}).exit_code, 0);
    EXPECT_EQ(orientation(), DWORD(DMDO_180));
    // Back to upright with CDS_RESET, which must work as the 0 flags did. The refusals below rely
    // on starting from DMDO_0.
    turn.dmDisplayOrientation = DMDO_0;
    EXPECT_EQ(change(nullptr, &turn, nullptr, CDS_RESET, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(orientation(), DWORD(DMDO_0));

    struct Refusal {
        WORD size;
        DWORD fields, value, flags;
        LONG result;
    };
    // Each row has one thing wrong: a structure too short, a value that is no orientation (the
    // four are 0, 1, 2 and 4), a field other than the orientation, and a flag that is not
    // accepted. Three of them ask for something other than upright, so a request carried out by
    // mistake would show in the last check.
    for (const Refusal& r :
         {Refusal{100, DM_DISPLAYORIENTATION, DMDO_90, 0, DISP_CHANGE_BADPARAM},
          Refusal{192, DM_DISPLAYORIENTATION, 3, 0, DISP_CHANGE_BADMODE},
          Refusal{192, DM_PELSWIDTH, 0, 0, DISP_CHANGE_BADMODE},
          Refusal{192, DM_DISPLAYORIENTATION, DMDO_90, 0x10, DISP_CHANGE_BADFLAGS}}) {
        DEVMODEW mode{};
        mode.dmSize = r.size;
        mode.dmFields = r.fields;
        mode.dmDisplayOrientation = r.value;
        EXPECT_EQ(change(nullptr, &mode, nullptr, r.flags, nullptr), r.result);
    }
    EXPECT_EQ(change(nullptr, nullptr, nullptr, CDS_TEST, nullptr), DISP_CHANGE_BADPARAM);
    EXPECT_EQ(orientation(), DWORD(DMDO_0)) << "no refusal turned the screen";
    FreeLibrary(core);
}

// Uses no fixture, because the user's program, classes and pages must be in the root before the
// device starts.
TEST(ProgramSetupDevice, DeviceKeepsTheUsersProgramsAndDocumentClasses) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    // The user's own contrast program, and web pages opened by it.
    const std::string own = root.host_path("/Windows/contrast.exe");
    std::filesystem::create_directories(root.host_path("/Windows"));
    // The script stays alive for 30 seconds, long enough to be found as a running process, and its
    // text can be compared afterwards to see that it was not replaced.
    std::ofstream(own, std::ios::binary) << "#!/bin/sh\nexec sleep 30\n";
    // Without the execute permission the system would not run the script.
    std::filesystem::permissions(own, std::filesystem::perms::owner_all);
    for (const auto& [key, value] :
         {std::pair<std::u16string, std::u16string>{u".htm", u"mine"},
          {u"mine\\Shell\\Open\\Command", u"contrast.exe -page \"%1\""}}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: "mine" takes (4 + 1) * 2 = 10.
        RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * 2));
        RegCloseKey(k);
    }
    std::ofstream(root.host_path("/Windows/page.htm")) << "<html/>";
    std::ofstream(root.host_path("/Windows/page.html")) << "<html/>";
    // From here on the device has set up its root. The checks that follow show that it kept the
    // user's contrast.exe and added the ctlpnl.exe that was not there.
    RunningDevice device;
    std::ifstream in(own, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "#!/bin/sh\nexec sleep 30\n");
    EXPECT_TRUE(std::filesystem::exists(root.host_path("/Windows/ctlpnl.exe")));
    EXPECT_EQ(open_file(u"\\Windows\\page.htm"), 0u);
    EXPECT_EQ(open_file(u"\\Windows\\page.html"), 0u);
    const std::vector<Started> list = started();
    ASSERT_EQ(list.size(), 2u);
    // Only .htm was given to the user's class, so page.htm goes to contrast.exe with %1 replaced
    // by the path, while page.html still goes to the system's browser.
    EXPECT_EQ(list[0].program, "\\Windows\\contrast.exe");
    EXPECT_EQ(list[0].line, "-page \"\\Windows\\page.htm\"");
    EXPECT_EQ(list[1].program, "\\Windows\\iexplore.exe");
    // No fixture does this here, so the programs are ended by hand before the device stops.
    end_started_programs();
    EXPECT_EQ(device.stop(), 0);
    if (HasFailure())
        std::cerr << "device log:\n" << device_log();
}

TEST(ProgramPathDevice, WindowsLeadToTheirProgramsAndTheShellIsShell32) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    RunningDevice device({"--shell", "on"});
    std::string shell;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The shell starts on its own after the device, so the window list is read until the desktop's
    // line is there; the second column of that line is its process id.
    while (shell.empty() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(devicectl({"windows"}).out);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            if (line.find("DesktopExplorerWindow") != std::string::npos) {
                std::istringstream words(line);
                std::string hwnd;
                words >> hwnd >> shell;
            }
        if (shell.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(shell.empty()) << "the shell's desktop did not appear";
    EXPECT_EQ(program_of(shell), "\\Windows\\shell32.exe");
    // From a window to its program, as a program that closes the task in front goes.
    ASSERT_EQ(open_file(u"ctlpnl", u"a.cpl,1,0"), 0u);
    // Besides checking the title, this waits until the window exists; the helper below looks for
    // it by its class.
    EXPECT_EQ(title_of(started().at(0).pid), "a.cpl,1,0");
    for (const auto& [window_class, program] :
         {std::pair<std::string, std::string>{"DesktopExplorerWindow", "\\Windows\\shell32.exe"},
          {"TalkmeshStandIn", "\\Windows\\ctlpnl.exe"}}) {
        // The helper is a third process: it finds a window of the given class and, on "program",
        // reports the program behind it, so the answer crosses process borders as it would for a
        // real program.
        SteeredProcess sender(TALKMESH_TEST_WINDOW_HELPER_BIN, {"sender", window_class});
        ASSERT_EQ(sender.line(), "found");
        sender.tell("program");
        EXPECT_EQ(sender.line(), "program " + program);
    }
    end_started(started().at(0));
    // The id belongs to a living process of the host, and yet it must be refused like one that has
    // ended.
    EXPECT_EQ(program_of(std::to_string(device.pid())), "error 87")
        << "the device itself is no program of the handheld";
    EXPECT_EQ(device.stop(), 0);
    if (HasFailure())
        std::cerr << "device log:\n" << device_log();
}

} // namespace
} // namespace device_test
