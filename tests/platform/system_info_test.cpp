// What the handheld says about itself follows the device's profile: platform type, maker's text,
// operating system version, processor, and the work area between the title and menu bars, which
// windows placed by default fill.
#include "gdi_fixture.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/window.h"

#include <string>
#include <vector>

namespace {

using gdi_test::write_settings;

// The size passed is in bytes, so 200 characters count as 400. The buffer starts zeroed, and a
// failed call therefore compares as an empty text.
std::u16string platform_type() {
    WCHAR text[200] = {};
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0));
    return text;
}

// Reads the maker's text into a buffer that is first filled with '#', so a missing terminator
// would show as '#' behind the text. size_bytes may be at most 128, the buffer's 64 characters.
// "<failed>" keeps a refusal apart from an empty text.
std::u16string oem_text(UINT size_bytes) {
    WCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    if (!SystemParametersInfoW(SPI_GETOEMINFO, size_bytes, buffer, 0))
        return u"<failed>";
    return buffer;
}

class SystemInfo : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(SystemInfo, PlatformTypeAndVersionFollowTheProfile) {
    struct Case {
        const char* settings;
        const char16_t* type;
        DWORD major;
    };
    // The 2003 platform lowers the major version to 4; the others report 5. Names match in any
    // case, as "pocketpc2003" shows, and an unknown name such as "Palm" falls back to a Pocket PC.
    // The Smartphone's type is reported as "SmartPhone", with a capital P.
    const Case cases[] = {
        {"", u"PocketPC", 5},
        {"platform=PocketPC\n", u"PocketPC", 5},
        {"platform=pocketpc2003\n", u"PocketPC", 4},
        {"platform=Smartphone\n", u"SmartPhone", 5},
        {"platform=Palm\n", u"PocketPC", 5},
    };
    for (const Case& c : cases) {
        // The settings are rewritten while the process runs, and the calls below have to give the
        // new values at once, without a restart.
        write_settings(root, c.settings);
        EXPECT_EQ(platform_type(), c.type) << c.settings;
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_TRUE(GetVersionExW(&info)) << c.settings;
        EXPECT_EQ(info.dwMajorVersion, c.major) << c.settings;
        EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_CE));
    }
    // Eight bytes are less than the structure needs, so the call is refused instead of filling a
    // part of it.
    OSVERSIONINFOW small{};
    small.dwOSVersionInfoSize = 8;
    EXPECT_FALSE(GetVersionExW(&small));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SystemInfo, MakersTextIsTheSettingsOrTheDefaultCutToTheBuffer) {
    WCHAR text[64] = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof text, text, 0));
    EXPECT_EQ(std::u16string(text), u"Talkmesh Handheld");
    write_settings(root, "oem=Acme Pocket 7\n");
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof text, text, 0));
    EXPECT_EQ(std::u16string(text), u"Acme Pocket 7");
    // Four characters are 8 bytes, room for three letters and the terminator, so "Acme Pocket 7"
    // becomes "Acm". The buffer is filled with x first, so the comparison would run on if the
    // terminator were not written.
    WCHAR four[4] = {u'x', u'x', u'x', u'x'};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof four, four, 0));
    EXPECT_EQ(std::u16string(four), u"Acm");
    // One byte cannot hold even the terminator. This, a null buffer and an action number the
    // system does not know are failures, unlike a text that is merely cut.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETOEMINFO, 1, four, 0));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof text, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoW(12345, sizeof text, text, 0));
}

TEST_F(SystemInfo, ProcessorIsOneArmCoreWithHandheldPages) {
    // Left uninitialised, so the values checked below have to come from the call.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_ARM);
    EXPECT_EQ(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(info.dwPageSize, 4096u);
    EXPECT_EQ(info.dwProcessorType, DWORD(PROCESSOR_STRONGARM));
}

// Leaves every message to the default handling. The tests watch the message queue rather than the
// window procedure, so it needs no state.
LRESULT plain_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST_F(SystemInfo, WorkAreaLiesBetweenTheBarsAndDefaultWindowsFillIt) {
    struct Case {
        const char* settings;
        RECT area;
    };
    // Both bars have the same height, so with 26 pixels a 320 high screen leaves 26 to 294. On a
    // Pocket PC the height follows the dpi: 131 gives 26 * 131 / 96 = 35, cut down from 35.48.
    // Rotation by 90 swaps the sides before the bars are taken off: 240 - 26 = 214. A Smartphone's
    // bars depend on the screen size, and 200x300, which has no entry of its own, gets none.
    const Case cases[] = {
        {"", {0, 26, 240, 294}},
        {"screen=240x320\nplatform=PocketPC2003\n", {0, 26, 240, 294}},
        {"screen=480x640\n", {0, 52, 480, 588}},
        {"screen=480x640\ndpi=131\n", {0, 35, 480, 605}},
        {"screen=240x320\nrotation=90\n", {0, 26, 320, 214}},
        {"platform=Smartphone\nscreen=176x220\n", {0, 20, 176, 200}},
        {"platform=Smartphone\nscreen=240x320\n", {0, 27, 240, 293}},
        {"platform=Smartphone\nscreen=352x416\n", {0, 40, 352, 376}},
        {"platform=Smartphone\nscreen=480x640\n", {0, 54, 480, 586}},
        {"platform=Smartphone\nscreen=200x300\n", {0, 0, 200, 300}},
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"WorkAreaTest";
    ASSERT_TRUE(RegisterClassW(&wc));
    for (const Case& c : cases) {
        write_settings(root, c.settings);
        RECT area{};
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
        EXPECT_TRUE(EqualRect(&area, &c.area))
            << c.settings << " gives " << area.left << "," << area.top << "," << area.right << ","
            << area.bottom;
        // CW_USEDEFAULT for both x and width leaves place and size to the system. The window has
        // to come out exactly as large as the work area, even though it is a popup.
        HWND w = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, CW_USEDEFAULT, 0,
                                 CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        RECT placed{};
        GetWindowRect(w, &placed);
        EXPECT_TRUE(EqualRect(&placed, &c.area)) << c.settings;
        // The window goes before the next row changes the screen, so each row starts with a newly
        // placed one. The class can be unregistered after the loop because no window uses it any
        // more.
        DestroyWindow(w);
    }
    UnregisterClassW(wc.lpszClassName, nullptr);
}

// The messages waiting for the windows of this thread, taken out and handled.
std::vector<MSG> drain() {
    // Each message is recorded before it is dispatched. The loop runs until the queue is empty, so
    // messages posted while handling an earlier one are collected too.
    std::vector<MSG> seen;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        seen.push_back(m);
        DispatchMessageW(&m);
    }
    return seen;
}

// Counts the notices that went to this window and name the input panel as the cause. Each
// comparison adds 0 or 1, so settings changes of other kinds do not disturb the tests.
int settings_changes(const std::vector<MSG>& messages, HWND window) {
    int n = 0;
    for (const MSG& m : messages)
        n += m.hwnd == window && m.message == WM_SETTINGCHANGE && m.wParam == SPI_SETSIPINFO;
    return n;
}

TEST_F(SystemInfo, InputPanelSitsAboveTheMenuBarAndEveryChangeIsAnnounced) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"InputPanelTest";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND w = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Creating and showing the window may leave messages behind. They are cleared here so that
    // later counts hold nothing but the panel's own notices.
    drain();
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_FALSE(info.fdwFlags & SIPF_ON);
    // The panel is 80 pixels high and ends where the menu bar begins: 294 - 80 = 214. While it is
    // down the visible desktop is the whole work area; once it is up, the desktop ends at 214.
    const RECT panel{0, 214, 240, 294}, work{0, 26, 240, 294}, above{0, 26, 240, 214};
    EXPECT_TRUE(EqualRect(&info.rcSipRect, &panel));
    EXPECT_TRUE(EqualRect(&info.rcVisibleDesktop, &work));

    ASSERT_TRUE(SHSipPreference(w, SIP_UP));
    EXPECT_EQ(settings_changes(drain(), w), 1);
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
    EXPECT_TRUE(EqualRect(&info.rcVisibleDesktop, &above));
    ASSERT_TRUE(SHSipPreference(w, SIP_UP));
    EXPECT_EQ(settings_changes(drain(), w), 0) << "no change, no news";
    // Clearing the flags and writing the structure back lowers the panel, the same change that
    // SHSipPreference makes by name. It is announced once as well.
    info.fdwFlags = 0;
    ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0));
    EXPECT_EQ(settings_changes(drain(), w), 1);

    write_settings(root, "screen=480x640\n");
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    // On the larger screen the menu bar starts at 640 - 52 = 588, and the panel is 160 high
    // instead of 80, so its top is at 428.
    const RECT large{0, 428, 480, 588};
    EXPECT_TRUE(EqualRect(&info.rcSipRect, &large)) << "twice as high at twice the dpi";

    SIPINFO small{};
    // A structure size that is too small is refused, and so is a panel state that does not exist,
    // such as the 99 below.
    small.cbSize = 8;
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &small, 0));
    EXPECT_FALSE(SHSipPreference(w, 99));
    write_settings(root, "platform=Smartphone\n");
    EXPECT_FALSE(SHSipPreference(w, SIP_UP)) << "a Smartphone has no input panel";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    DestroyWindow(w);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST_F(SystemInfo, TypedCharactersReachTheFocusAsCharactersWithoutKeys) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"TypedTest";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND w = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Typed characters go to the focus of the foreground window, so the window needs both before
    // anything is posted. The drain afterwards removes the messages that activation caused.
    SetForegroundWindow(w);
    SetFocus(w);
    drain();
    // Two characters with one shift state for each. 0xE9 is an accented e, which checks that
    // characters outside ASCII arrive unchanged.
    const UINT characters[] = {u'h', 0xE9}, shifts[] = {0, 0};
    // The handle value -1 means whatever window is in front. A real handle is refused further
    // down, even though that window has the focus.
    const HWND front = reinterpret_cast<HWND>(LONG_PTR(-1));
    ASSERT_TRUE(PostKeybdMessage(front, 0, 0, 2, shifts, characters));
    std::vector<UINT> seen;
    for (const MSG& m : drain()) {
        // The text arrives as WM_CHAR alone. A program that reacts to WM_KEYDOWN must not see key
        // presses that nobody made.
        EXPECT_NE(m.message, UINT(WM_KEYDOWN));
        if (m.message == WM_CHAR)
            seen.push_back(UINT(m.wParam));
    }
    EXPECT_EQ(seen, (std::vector<UINT>{u'h', 0xE9}));
    EXPECT_FALSE(PostKeybdMessage(w, 0, 0, 2, shifts, characters)) << "only for the front";
    // Two characters are announced but no array is given, so the call has to fail before it reads
    // any.
    EXPECT_FALSE(PostKeybdMessage(front, 0, 0, 2, shifts, nullptr));
    DestroyWindow(w);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST_F(SystemInfo, ThePageSizeComesFromTheDeviceSettings) {
    // Powers of two from 1024 to 65536 are accepted. Everything else gives 4096: 512 is too small,
    // 131072 too large, 5000 no power of two, and "4k" and "-4096" are not plain numbers. A wrong
    // setting is thus ignored, not reported.
    const struct {
        const char* setting;
        DWORD page_size;
    } cases[] = {
        {"", 4096},
        {"page_size=16384\n", 16384},
        {"page_size=1024\n", 1024},
        {"page_size=65536\n", 65536},
        {"page_size=512\n", 4096},
        {"page_size=131072\n", 4096},
        {"page_size=5000\n", 4096},
        {"page_size=4k\n", 4096},
        {"page_size=-4096\n", 4096},
    };
    for (const auto& c : cases) {
        write_settings(root, c.setting);
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        EXPECT_EQ(info.dwPageSize, c.page_size) << c.setting;
        EXPECT_GE(info.dwNumberOfProcessors, 1u);
    }
    GetSystemInfo(nullptr); // nothing to fill, no crash
}

TEST_F(SystemInfo, TheOemTextKeepsItsUtf8AndIsCutToTheBuffer) {
    EXPECT_EQ(oem_text(128), u"Talkmesh Handheld");
    // The settings file is UTF-8. The two bytes C3 A9 have to become the single character U+00E9
    // and not two separate ones.
    write_settings(root, "oem=HTC Voyager \xC3\xA9\n");
    EXPECT_EQ(oem_text(128), u"HTC Voyager \u00E9");
    EXPECT_EQ(oem_text(8), u"HTC");      // four characters' room: three and the terminator
    EXPECT_EQ(oem_text(2), u"");         // room for the terminator only
    EXPECT_EQ(oem_text(1), u"<failed>"); // not even that
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A size without a buffer is refused, so a caller cannot ask for the needed length this way.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETOEMINFO, 16, nullptr, 0));
}

} // namespace
