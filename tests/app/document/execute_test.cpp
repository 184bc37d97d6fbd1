// Carrying out commands in a private root without a device: what starts, what is refused, and
// the system actions the window engine and the platform answer here.
#include "app/document/available_commands.h"
#include "app/document/document.h"
#include "app/document/system_actions.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/registry.h"
#include "foundation/text.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form.h"

#include "platform/dialog_test_hooks.h"
#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using app_test::DocumentTest;
using app_test::write_host_file;

// The registry key whose `InstallDir` value tells the document where the recorder is; without
// `plant_recorder` the tests have no such value.
constexpr const char16_t* kRecorderKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Stepcaster";

// Programs of the device root that append their name and argument to "\Temp\started.txt".
class StartedPrograms {
public:
    explicit StartedPrograms(const test_support::TempDeviceRoot& root) : root_(root) {
        // The scripts append with `>>`, which creates a missing file but not a missing directory.
        std::filesystem::create_directories(root.host_path("/Temp"));
    }
    void program(const std::string& handheld, const std::string& name) {
        const std::string path = root_.host_path(handheld);
        // The program is a shell script that writes its name, a bar and its first argument.
        // Started as `notes` with `today` it adds "notes|today"; without an argument the part
        // after the bar stays empty, as in "contrast|". The name stands in single quotes and must
        // not contain one.
        write_host_file(path, "#!/bin/sh\n"
                              "printf '%s|%s\\n' '" +
                                  name + "' \"$1\" >> \"$TALKMESH_DEVICE/Temp/started.txt\"\n");
        // Sets the execute permission, without which the script could not be started as a program.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    // The lines written so far, once there are `count` of them; what there is after the guard time.
    std::vector<std::string> wait_for(std::size_t count) const {
        std::vector<std::string> lines;
        // Up to 6000 rounds with 10 ms of sleep give a guard time of about a minute. The file is
        // read from its beginning each round, hence the clearing, and a file not yet there counts
        // as no lines.
        for (int i = 0; i < 6000; ++i) {
            lines.clear();
            std::ifstream in(root_.host_path("/Temp/started.txt"));
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            // More lines than asked for also end the wait and are all returned, so a program
            // started once too often shows up in the caller's comparison.
            if (lines.size() >= count)
                break;
            Sleep(10);
        }
        return lines;
    }

private:
    const test_support::TempDeviceRoot& root_;
};

// Every test begins with the same programs and two Start menu shortcuts, one at the top and one in
// a subfolder. The recorder is not among them; tests that need it call `plant_recorder` before
// creating the document.
class Execute : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        started_.program("/Windows/ctlpnl.exe", "ctlpnl");
        started_.program("/Windows/contrast.exe", "contrast");
        started_.program("/Windows/notes.exe", "notes");
        started_.program("/Windows/planted.exe", "planted");
        write_host_file(root_.host_path("/Windows/Start Menu/Notes.lnk"),
                        "24#\\Windows\\notes.exe today");
        write_host_file(root_.host_path("/Windows/Start Menu/Programs/Planted.lnk"),
                        "21#\\Windows\\planted.exe");
    }
    // The macro recorder installed, with two shortcuts in its folder.
    void plant_recorder() {
        // Leaves three kinds of file in the folder: the program, a macro made of a shortcut and a
        // `.zsc` file of the same name, and a shortcut with a quote in its name, which must be
        // refused because the name goes into a quoted command line.
        started_.program("/Program Files/Stepcaster/Stepcaster.exe", "stepcaster");
        write_host_file(root_.host_path("/Program Files/Stepcaster/Mail.lnk"), "1#x");
        write_host_file(root_.host_path("/Program Files/Stepcaster/Mail.zsc"), "x");
        write_host_file(root_.host_path("/Program Files/Stepcaster/a\" b.lnk"), "1#x");
        // A failed ASSERT here leaves only this helper; the test is marked as failed but its body
        // goes on.
        ASSERT_TRUE(
            os::reg_write_string(kRecorderKey, u"InstallDir", u"\\Program Files\\Stepcaster"));
    }
    static std::u16string system(const char16_t* action) {
        return std::u16string(kSystemCommandsPrefix) + action;
    }
    // `root_` belongs to the base class and so exists before this member, which keeps a reference
    // to it.
    StartedPrograms started_{root_};
};

TEST_F(Execute, OnlyWhatTheDeviceOffersNowIsCarriedOut) {
    // The contact and the recorder are in place before the document is created.
    const std::int32_t mary = add_contact(u"Mary", u"0161 496 0000");
    plant_recorder();
    Document& d = make_document();
    struct Case {
        const char* what;
        Command command;
        bool offered;
    };
    // The cases pair up near misses. The link must match exactly, so the same shortcut with
    // capitals is refused, as is a path that climbs out with `..`. A contact needs both its id and
    // one of its numbers: `mary + 1` fails with a good number, and `mary` fails with a foreign
    // one.
    const Case cases[] = {
        {"a Start menu shortcut",
         {TYPE_APPLICATION, u"", u"\\windows\\start menu\\notes.lnk", 0},
         true},
        {"a program outside the Start menu",
         {TYPE_APPLICATION, u"", u"\\windows\\planted.exe", 0},
         false},
        {"a path that leaves the Start menu",
         {TYPE_APPLICATION, u"", u"\\windows\\start menu\\..\\planted.exe", 0},
         false},
        {"a shortcut of the Start menu in other case",
         {TYPE_APPLICATION, u"", u"\\Windows\\Start Menu\\Notes.lnk", 0},
         false},
        {"a system command", {TYPE_APPLICATION, u"", system(u"today"), 0}, true},
        {"an unknown system command", {TYPE_APPLICATION, u"", system(u"format"), 0}, false},
        {"a contact's number", {TYPE_CONTACT, u"", u"0161 496 0000", mary}, true},
        {"a number the contact no longer has", {TYPE_CONTACT, u"", u"0800 1234", mary}, false},
        {"a number of no contact", {TYPE_CONTACT, u"", u"0161 496 0000", mary + 1}, false},
        {"a macro of the recorder",
         {TYPE_MACROS, u"", u"\\program files\\stepcaster\\mail.lnk", 0},
         true},
        {"a shortcut elsewhere as a macro",
         {TYPE_MACROS, u"", u"\\windows\\start menu\\notes.lnk", 0},
         false},
        {"a macro whose name would break its quotes",
         {TYPE_MACROS, u"", u"\\program files\\stepcaster\\a\" b.lnk", 0},
         false},
        {"the new-macro entry", {TYPE_MACROS, u"", u"", 0}, false},
        {"switching the magic word off", {TYPE_MAGIC, u"", u"magic commands/off", 0}, true},
        {"an unknown type", {9, u"", u"\\windows\\start menu\\notes.lnk", 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.can_execute(c.command), c.offered) << c.what;
}

TEST_F(Execute, ProgramsControlPanelsAndMacrosStartWithTheirCommandLines) {
    plant_recorder();
    Document& d = make_document();
    // The control panel lines expected below hold for model 0; a listed model could have others.
    ASSERT_EQ(device_model(), 0) << "a device of no listed model";
    ASSERT_TRUE(app_test::load_default_skin(root_, d.properties));
    ui::Form main_form(nullptr, &d.properties, u"FormMain", nullptr);
    // Shown first, so that the minimised state checked at the end must come from the macro
    // command.
    ShowWindow(main_form.window(), SW_SHOW);
    const Command commands[] = {
        {TYPE_APPLICATION, u"Planted", u"\\windows\\planted.exe", 0}, // refused: nothing starts
        {TYPE_APPLICATION, u"Notes", u"\\windows\\start menu\\notes.lnk", 0},
        {TYPE_APPLICATION, u"", system(u"memory settings"), 0},
        {TYPE_APPLICATION, u"", system(u"power settings"), 0},
        {TYPE_APPLICATION, u"", system(u"back light"), 0},
        {TYPE_MACROS, u"Stored name\" /x", u"\\program files\\stepcaster\\mail.lnk", 0},
    };
    // The refused command has no entry, so there are five lines for six commands. The last
    // command's stored name contains a quote and a switch; neither may reach the recorder's
    // command line.
    const std::vector<std::string> expected = {
        "notes|today",
        "ctlpnl|cplmain.cpl,4,0",
        "ctlpnl|cplmain.cpl,3,0",
        "ctlpnl|cplmain.cpl,6,0",
        "stepcaster|\"Mail\"", // the shortcut's own name, not the stored one
    };
    // Command 0 is refused, so after command `i` the file should hold `i` lines: none after the
    // first, "notes|today" after the second. `execute` returns 0 for the refused one too, so only
    // the file shows the difference.
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        EXPECT_EQ(d.execute(&main_form, commands[i]), 0);
        // One at a time, so the lines come in this order; the refused first one writes none.
        started_.wait_for(i);
    }
    EXPECT_EQ(started_.wait_for(expected.size()), expected);
    EXPECT_TRUE(IsIconic(main_form.window())) << "the main window goes down for a macro";
}

TEST_F(Execute, BackLightAndPowerSettingsFollowTheDeviceModel) {
    struct Case {
        const char* model_text;
        std::int32_t model;
    };
    // Near misses are listed beside the matches. The 540 and 565 texts give 6 and 7, but 720 gives
    // 0; "ipaq h5000" in small letters gives 0, while "pw10a1 device" gives 11 like "PW10B1"; a
    // text naming two makers gives 0.
    const Case cases[] = {
        {"HP iPAQ h3100", 1},
        {"Compaq iPAQ H3600", 2},
        {"iPAQ H3800", 3},
        {"iPAQ H3900", 4},
        {"HP iPAQ h5000", 5},
        {"ipaq h5000", 0},
        {"iPAQ rz1700", 0},
        {"HP Jornada 540", 6},
        {"Jornada 565", 7},
        {"Jornada 720", 0},
        {"Pocket PC J670", 8},
        {"Pocket PC J710", 9},
        {"Pocket PC E750", 0},
        {"FSC LOOX 600", 10},
        {"PW10B1", 11},
        {"pw10a1 device", 11},
        {"Toshiba e310", 12},
        {"Jornada iPAQ 540", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device_model_of(liba::widen(c.model_text)), c.model) << c.model_text;

    // The model is passed in directly, so these calls do not depend on the text the device
    // reports. Model 1 starts a program of its own, the other two the control panel with different
    // lines.
    const std::vector<std::pair<std::int32_t, std::string>> back_light = {
        {1, "contrast|"}, {3, "ctlpnl|mycpl.cpl,2,0"}, {8, "ctlpnl|contrast.cpl,0,0"}};
    // Grows with each call, because the file keeps the earlier lines: after the second model the
    // comparison covers two lines, and a stray start would break it.
    std::vector<std::string> expected;
    for (const auto& [model, line] : back_light) {
        open_back_light_settings(model);
        expected.push_back(line);
        EXPECT_EQ(started_.wait_for(expected.size()), expected);
    }
    open_power_settings(4);
    expected.push_back("ctlpnl|mycpl.cpl,5,0");
    EXPECT_EQ(started_.wait_for(expected.size()), expected);
}

TEST_F(Execute, DeletingAMacroRemovesOnlyItsShortcutAndMacroFileInTheRecordersFolder) {
    plant_recorder();
    // The same file name as a real macro, but one folder deeper: being somewhere below the
    // recorder's folder must not be enough for deletion.
    write_host_file(root_.host_path("/Program Files/Stepcaster/old/Mail.lnk"), "1#x");
    Document& d = make_document();
    struct Case {
        const char16_t* link;
        const char* kept; // a file that must stay
        bool deleted;
    };
    // The accepted case comes last, since it removes the macro's files. The first three name a
    // shortcut elsewhere, one in a subfolder and a file of the folder that is no shortcut, and
    // each must survive.
    const Case cases[] = {
        {u"\\windows\\start menu\\notes.lnk", "/Windows/Start Menu/Notes.lnk", false},
        {u"\\program files\\stepcaster\\old\\mail.lnk", "/Program Files/Stepcaster/old/Mail.lnk",
         false},
        {u"\\program files\\stepcaster\\stepcaster.exe", "/Program Files/Stepcaster/Stepcaster.exe",
         false},
        {u"\\program files\\stepcaster\\mail.lnk", "/Program Files/Stepcaster/Stepcaster.exe",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(liba::narrow(c.link));
        Command macro(TYPE_MACROS, u"Mail", c.link, 0);
        macro.voice = u"mail";
        // The list holds just this macro, so it is empty afterwards exactly when the deletion also
        // took the command out, and still has it after a refusal.
        d.commands = {macro};
        EXPECT_EQ(d.delete_macro(macro), c.deleted);
        EXPECT_TRUE(std::filesystem::exists(root_.host_path(c.kept)));
        EXPECT_EQ(d.commands.empty(), c.deleted);
    }
    // The link was given in small letters and the files have capitals, so this also shows that the
    // device path was resolved to the file on the host.
    EXPECT_FALSE(std::filesystem::exists(root_.host_path("/Program Files/Stepcaster/Mail.lnk")));
    EXPECT_FALSE(std::filesystem::exists(root_.host_path("/Program Files/Stepcaster/Mail.zsc")));
}

// Global because the message box hook is a plain function and cannot carry state of its own. It
// outlives a test, so a test that must not see older entries clears it first.
std::vector<std::u16string> g_boxes;
void record_box(HWND, const std::u16string& caption, const std::u16string& text) {
    g_boxes.push_back(caption + u": " + text);
}

TEST_F(Execute, ACallThatCannotBePlacedIsReported) {
    const std::int32_t mary = add_contact(u"Mary", u"0161 496 0000");
    Document& d = make_document();
    const ui::MessageBoxCall previous = ui::set_message_box_call(record_box);
    // No form is passed, as the failure is reported through the message box hook.
    d.execute(nullptr, Command(TYPE_CONTACT, u"Mary mobile", u"0161 496 0000", mary));
    // The box is posted, so it arrives only when messages are pumped; this has to happen before
    // the previous hook is put back.
    pump();
    ui::set_message_box_call(previous);
    EXPECT_EQ(g_boxes, std::vector<std::u16string>{u"Warning: Call_failed\n0161 496 0000"})
        << "this device has no telephony";
}

TEST_F(Execute, MagicOffStopsAlwaysOnListeningAndStoresIt) {
    Document& d = make_document();
    d.user_wants_magic = true;
    // The wish is stored as true first, so the 0 read back below can come only from the command.
    d.save_settings();
    d.execute(nullptr, Command(TYPE_MAGIC, u"", u"magic commands/off", 0));
    EXPECT_FALSE(d.user_wants_magic);
    // Starts at 1, so a read that left it untouched would fail the comparison with 0.
    DWORD stored = 1;
    ASSERT_TRUE(os::reg_read_dword(kSettingsKey, u"UserWantsMagic", stored));
    EXPECT_EQ(stored, 0u);
}

TEST_F(Execute, AMissingRecorderIsOfferedForInstallationWhenTheCabinetIsThere) {
    Document& d = make_document();
    const ui::MessageBoxCall previous = ui::set_message_box_call(record_box);
    g_boxes.clear();
    // Counts the platform's own boxes. The plain message goes through `record_box` and must leave
    // this number alone, while the question with Yes and No must raise it by one.
    const int boxes = PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(d.find_macro_recorder(nullptr), u"");
    pump();
    EXPECT_EQ(g_boxes, std::vector<std::u16string>{u"Warning: Message_no_stepcaster"})
        << "no cabinet: only the message";
    EXPECT_EQ(PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr), boxes);

    write_host_file(app_test::host(root_, u"%app_path%/ZarniStepcaster_pocket.CAB"), "cab");
    // Answered in advance, since the box is shown inside the next call and nobody is there to
    // press a button.
    PlatformTest_AnswerNextBox(IDNO);
    EXPECT_EQ(d.find_macro_recorder(nullptr), u"");
    WCHAR caption[16] = {}, text[64] = {};
    UINT type = 0;
    EXPECT_EQ(PlatformTest_LastBox(caption, 16, text, 64, &type), boxes + 1);
    EXPECT_EQ(std::u16string(caption), u"Warning");
    EXPECT_EQ(std::u16string(text), u"Message_no_stepcaster. Install");
    EXPECT_EQ(type, MB_YESNO);
    ui::set_message_box_call(previous);
}

std::vector<HWND> g_closed;
// Notes the request to close and stops there. The default handling would destroy the window, but
// the test needs the same handles for its later steps.
LRESULT recording_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        g_closed.push_back(window);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

TEST_F(Execute, TodayComesForwardAndTheTaskInFrontAtTheStartIsClosed) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = recording_proc;
    // The Desktop is told apart by its class name, so a window registered under that name stands
    // in for the shell's; both classes share the recording procedure.
    wc.lpszClassName = u"DesktopExplorerWindow";
    RegisterClassW(&wc);
    wc.lpszClassName = u"ExecuteTestTask";
    RegisterClassW(&wc);
    auto make = [](const char16_t* cls, const char16_t* title) {
        return CreateWindowExW(0, cls, title, WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    };
    HWND desktop = make(u"DesktopExplorerWindow", u"Desktop");
    HWND task = make(u"ExecuteTestTask", u"Task");
    HWND main_window = make(u"ExecuteTestTask", u"Main");
    Document& d = make_document();
    const Command today(TYPE_APPLICATION, u"", system(u"today"), 0);
    const Command close(TYPE_APPLICATION, u"", system(u"close active task"), 0);

    // The task must be in front before recording starts, because that is when the document
    // remembers it. The main window comes forward afterwards, and the command still has to reach
    // the remembered task and not the window now in front.
    SetForegroundWindow(task);
    d.start_recording(); // the recognition begins with the task in front
    d.stop_recording();
    EXPECT_EQ(d.active_task(), task);
    SetForegroundWindow(main_window); // the result brings the program forward
    d.execute(nullptr, close);
    pump();
    EXPECT_EQ(g_closed, std::vector<HWND>{task}) << "the task is asked to close, not the program";

    d.execute(nullptr, today);
    EXPECT_EQ(GetForegroundWindow(), desktop);
    g_closed.clear();
    // The Desktop is in front at this point and becomes the remembered window, yet closing must
    // not send it anything.
    d.remember_active_task();
    d.execute(nullptr, close);
    pump();
    EXPECT_TRUE(g_closed.empty()) << "the Today screen stays";

    SetForegroundWindow(task);
    d.remember_active_task();
    // The window is hidden after it was remembered, so its state has to be looked at when the
    // command is carried out. The second attempt, after `DestroyWindow`, does the same with a
    // handle that no longer names a window.
    ShowWindow(task, SW_HIDE);
    d.execute(nullptr, close);
    DestroyWindow(task);
    d.execute(nullptr, close);
    pump();
    EXPECT_TRUE(g_closed.empty()) << "a hidden or gone window is left alone";
    // The task was destroyed above, so only the other two are left.
    for (HWND w : {desktop, main_window})
        DestroyWindow(w);
}

// ChangeDisplaySettingsEx as a display with a fixed answer to the query; what was applied.
DWORD g_current = DMDO_0;
std::vector<DWORD> g_applied;
LONG g_query_result = DISP_CHANGE_SUCCESSFUL;
// Tells the two uses apart by the flags: `CDS_TEST` is the query and gets `g_current`, 0 applies
// the orientation, which is recorded and becomes the current one for the next query. The checks at
// the top hold for both.
LONG fake_display(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags, LPVOID parameter) {
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(parameter, nullptr);
    EXPECT_EQ(mode->dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(mode->dmFields, DM_DISPLAYORIENTATION);
    if (flags == CDS_TEST) {
        mode->dmDisplayOrientation = g_current;
        return g_query_result;
    }
    EXPECT_EQ(flags, 0u);
    g_applied.push_back(mode->dmDisplayOrientation);
    g_current = mode->dmDisplayOrientation;
    return DISP_CHANGE_SUCCESSFUL;
}

TEST(ScreenRotation, PortraitTurnsAQuarterAndBackUpsideDownStays) {
    struct Case {
        DWORD from;
        DWORD to;
    };
    // Both quarter turns, 90 and 270, go back to 0. Upside down is not skipped: 180 is applied
    // again as 180, so `g_applied` holds one entry in this case too.
    for (const Case& c : {Case{DMDO_0, DMDO_90}, Case{DMDO_90, DMDO_0}, Case{DMDO_270, DMDO_0},
                          Case{DMDO_180, DMDO_180}}) {
        g_current = c.from;
        g_applied.clear();
        EXPECT_TRUE(rotate_screen(fake_display));
        EXPECT_EQ(g_applied, std::vector<DWORD>{c.to}) << c.from;
    }
    g_current = DMDO_0;
    rotate_screen(fake_display);
    rotate_screen(fake_display);
    EXPECT_EQ(g_current, DWORD(DMDO_0)) << "twice from portrait is portrait again";

    g_applied.clear();
    // With the query failing, `rotate_screen` must return false before applying anything; a null
    // function, where the call does not exist, gives the same result.
    g_query_result = DISP_CHANGE_FAILED;
    EXPECT_FALSE(rotate_screen(fake_display));
    EXPECT_FALSE(rotate_screen(nullptr));
    EXPECT_TRUE(g_applied.empty()) << "nothing is set without the current orientation";
    // The answer is a global, so it is put back for tests that run later in the same process.
    g_query_result = DISP_CHANGE_SUCCESSFUL;
}

} // namespace
