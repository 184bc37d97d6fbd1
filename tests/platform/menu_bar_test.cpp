// Menu bars: made from a program's or the shell's bar resources, driven with the toolbar
// messages, pressed with the pen and the soft keys, and the Back key handed to the owner.
#include "gdi_fixture.h"
#include "window_test_util.h"

#include "platform/library.h"
#include "platform/menu_test_hooks.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "tests/support/temp_device_root.h"

#include <string>
#include <vector>

namespace {

using namespace window_test;

const MENUBAR_ITEM kMenuItems[] = {{MF_STRING, 40002, u"New"}};
// The first button sends its command directly, while the second is a dropdown that opens
// kMenuItems. The last field is the number of menu items.
const MENUBAR_BUTTON kSoftKeyBar[] = {
    {I_IMAGENONE, 40000, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, u"", nullptr, 0},
    {I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, u"Menu", kMenuItems,
     1},
};
const MENUBAR_ITEM kEmptyItems[] = {{MF_STRING, 40011, u"Empty"}};
const MENUBAR_BUTTON kToolBar[] = {
    {I_IMAGENONE, 40011, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, u"", kEmptyItems, 1},
};

// Gives each test two registered bar resources and helpers to make a form, attach a bar and send
// pen or key input. Input is queued, so a test calls pump() before it looks at what the form
// received, unless a menu's own loop is already running.
class MenuBars : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Answers queued for popups outlive the test that queued them, so leftovers are dropped
        // first.
        PlatformTest_ClearPopupAnswers();
        // A null module stands for the program itself: 1117 is the two-button soft key bar, 117
        // the one-button toolbar.
        ASSERT_TRUE(RegisterMenuBarResource(nullptr, 1117, kSoftKeyBar, 2));
        ASSERT_TRUE(RegisterMenuBarResource(nullptr, 117, kToolBar, 1));
    }

    // Tests call this before they make a form or a bar, so that both are made under the chosen
    // profile.
    void use_profile(const char* settings) { gdi_test::write_settings(root, settings); }

    // Spans y 26 to 294 of a 320-pixel screen, which leaves a 26-pixel strip at the top and one at
    // the bottom for the bar. Foreground and focus are set so that keys have a known target.
    HWND make_form() {
        HWND form = make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 26, 240, 294});
        SetForegroundWindow(form);
        SetFocus(form);
        return form;
    }

    // Returns null when the bar is refused, with the error code left for the caller to read by
    // GetLastError.
    HWND make_bar(HWND form, UINT id = 1117, HINSTANCE instance = nullptr, DWORD flags = 0) {
        SHMENUBARINFO info{};
        // The record's size on the handheld, nine fields of four bytes each, whatever sizeof gives
        // on this machine.
        info.cbSize = 36;
        info.hwndParent = form;
        info.dwFlags = flags;
        info.nToolBarId = id;
        info.hInstRes = instance;
        return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
    }

    static void tap(int x, int y) {
        PlatformTest_Pen(WM_LBUTTONDOWN, x, y);
        PlatformTest_Pen(WM_LBUTTONUP, x, y);
    }
    static void press(UINT vk) {
        PlatformTest_Key(vk, TRUE);
        PlatformTest_Key(vk, FALSE);
    }

    // The commands the form got, in order.
    static std::vector<int> commands(HWND form) {
        std::vector<int> list;
        // The low word of wParam is the command id; the high word is a notification code and is
        // dropped.
        for (const Seen& s : seen_of(form, WM_COMMAND))
            list.push_back(LOWORD(s.wparam));
        return list;
    }

    test_support::TempDeviceRoot root;
};

TEST_F(MenuBars, ABarFromTheProgramsResourceSitsInTheBottomStripOwnedByItsForm) {
    HWND form = make_form();
    HWND bar = make_bar(form);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetWindow(bar, GW_OWNER), form);
    RECT r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 320 - 26);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
    // Making a bar must not take the foreground or the focus from the form, or keys would stop
    // reaching it.
    EXPECT_EQ(GetForegroundWindow(), form);
    EXPECT_EQ(GetFocus(), form);
    // Hidden on request; the record of the handheld's size and this machine's both work.
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = form;
    // An empty bar needs no resource, so nToolBarId can stay 0 and the call still succeeds.
    info.dwFlags = SHCMBF_HIDDEN | SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    EXPECT_FALSE(IsWindowVisible(info.hwndMB));
    EXPECT_EQ(SendMessageW(info.hwndMB, TB_BUTTONCOUNT, 0, 0), 0);
}

TEST_F(MenuBars, BadRequestsAreRefused) {
    HWND form = make_form();
    SHMENUBARINFO info{};
    // Matches neither the handheld's record of 36 bytes nor this machine's, so the size check
    // refuses it.
    info.cbSize = 20;
    info.hwndParent = form;
    info.nToolBarId = 1117;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    EXPECT_EQ(make_bar(form, 999), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(make_bar(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // A null button table with a count of 2 is refused at registration, before a bar could be made
    // from it.
    EXPECT_FALSE(RegisterMenuBarResource(nullptr, 5, nullptr, 2));
    // The shell's resources cannot be replaced.
    HMODULE shell = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(RegisterMenuBarResource(shell, 18100, kToolBar, 1));
    // The shell module is valid but has no bar with this id.
    EXPECT_EQ(make_bar(form, 18101, shell), nullptr);
    FreeLibrary(shell);
    // A library file is never started for its resources.
    EXPECT_EQ(LoadLibraryExW(u"\\Windows\\nothing.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE),
              nullptr);
    // Bitmaps: modules here have none, and the bar then has no images.
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(115)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    HWND bar = make_bar(form, 117);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, 115, 4, 16, 16), -1);
}

TEST_F(MenuBars, TheShellsSoftKeyBarComesFromTapresLoadedAsADataFile) {
    use_profile("platform=Smartphone\n");
    HWND form = make_form();
    HMODULE shell = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(shell, nullptr);
    HWND bar = make_bar(form, 18100, shell);
    FreeLibrary(shell); // the bar keeps what it took
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    // TBIF_BYINDEX makes wParam a position instead of a command id. The message returns the
    // button's index, so 0 below is success for the first button, not failure.
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND;
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    // The left key carries the higher id: 18201 comes first, then 18200.
    EXPECT_EQ(info.idCommand, 18201);
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_EQ(info.idCommand, 18200);
    // The bar on a Smartphone is as high as its title bar: 20 at 176 pixels wide is another
    // screen; at 240 it is 27.
    RECT r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.bottom - r.top, 27);
}

TEST_F(MenuBars, ToolbarMessagesSetDeleteAndInsertButtons) {
    HWND form = make_form();
    HWND bar = make_bar(form);
    ASSERT_NE(bar, nullptr);
    // The soft keys set to the same command, greyed and without text.
    for (int command : {40000, 40001}) {
        TBBUTTONINFO info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_COMMAND | TBIF_STATE | TBIF_TEXT;
        // Without TBIF_BYINDEX the button is found by the command in wParam, and this field is the
        // new command to store. Both are equal here, so the ids stay as they were.
        info.idCommand = command;
        info.fsState = TBSTATE_INDETERMINATE;
        info.pszText = const_cast<LPWSTR>(u"");
        EXPECT_TRUE(
            SendMessageW(bar, TB_SETBUTTONINFO, WPARAM(command), reinterpret_cast<LPARAM>(&info)));
    }
    TBBUTTONINFO unknown{};
    unknown.cbSize = sizeof unknown;
    unknown.dwMask = TBIF_STATE;
    EXPECT_FALSE(SendMessageW(bar, TB_SETBUTTONINFO, 12345, reinterpret_cast<LPARAM>(&unknown)));

    // The count is taken before the loop because it shrinks with each deletion. Deleting position
    // 0 every time works since the remaining buttons move down.
    const LRESULT count = SendMessageW(bar, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        EXPECT_TRUE(SendMessageW(bar, TB_DELETEBUTTON, 0, 0));
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 0);
    EXPECT_FALSE(SendMessageW(bar, TB_DELETEBUTTON, 0, 0));

    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = 100;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_AUTOSIZE;
    // The field holds either a pointer to the text or an index, hence the cast; the separator
    // below has no text and uses -1.
    button.iString = reinterpret_cast<LONG_PTR>(u"Record");
    EXPECT_TRUE(SendMessageW(bar, TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&button)));
    button.idCommand = 0;
    button.fsStyle = TBSTYLE_SEP;
    button.iString = -1;
    EXPECT_TRUE(SendMessageW(bar, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&button)));
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
    WCHAR text[16] = {};
    TBBUTTONINFO read{};
    read.cbSize = sizeof read;
    read.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    read.pszText = text;
    read.cchText = 16;
    EXPECT_EQ(SendMessageW(bar, TB_GETBUTTONINFO, 0, reinterpret_cast<LPARAM>(&read)), 0);
    EXPECT_EQ(std::u16string(text), u"Record");
    // The command is filled in although the mask asks for the text alone.
    EXPECT_EQ(read.idCommand, 100);
}

TEST_F(MenuBars, TappingAButtonTellsTheOwnerAndGreyedButtonsStayQuiet) {
    use_profile("platform=PocketPC2003\n");
    HWND form = make_form();
    HWND bar = make_bar(form, 117);
    ASSERT_NE(bar, nullptr);
    // Removes the button that came with the resource, so the two inserted below are the whole bar,
    // at positions 0 and 1.
    SendMessageW(bar, TB_DELETEBUTTON, 0, 0);
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.fsStyle = TBSTYLE_AUTOSIZE;
    button.iString = reinterpret_cast<LONG_PTR>(u"Go");
    button.idCommand = 100;
    button.fsState = TBSTATE_ENABLED;
    SendMessageW(bar, TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&button));
    button.idCommand = 101;
    button.fsState = 0; // disabled
    SendMessageW(bar, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&button));
    UpdateWindow(bar);
    // Toolbar layout at 96 dpi: buttons from the left, at least 24 pixels wide.
    tap(5, 310);
    // Aimed at the disabled second button. If that one reacted, the list would be 100, 101 instead
    // of 100 alone.
    tap(40, 310);
    pump();
    EXPECT_EQ(commands(form), std::vector<int>{100});
    const std::vector<Seen> seen = seen_of(form, WM_COMMAND);
    ASSERT_EQ(seen.size(), 1u);
    // A command from a control carries the control's window in lParam, which lets the owner tell
    // the bar from a menu.
    EXPECT_EQ(seen[0].lparam, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(GetFocus(), form) << "the bar never takes the focus";
    EXPECT_EQ(GetForegroundWindow(), form);
}

TEST_F(MenuBars, ADropdownButtonAsksTheOwnerThenOpensItsMenuAboveItself) {
    HWND form = make_form();
    ASSERT_NE(make_bar(form), nullptr);
    LPARAM init_param = 0;
    RECT settings{};
    // The steps run inside the menu's modal loop. Opening the menu sends WM_INITMENUPOPUP, where
    // the owner adds an item and posts WM_APP; by the time that message is dispatched the menu is
    // laid out, so the item's rectangle can be read and tapped. The tap ends the loop, and the
    // choice arrives as a command.
    Journal::get().on(
        form,
        [&](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
            if (message == WM_INITMENUPOPUP) {
                init_param = lparam;
                // "New" from the resource is at index 0, so this item becomes index 1, the one
                // looked up below.
                AppendMenuW(reinterpret_cast<HMENU>(wparam), MF_STRING, 40003, u"Settings");
                PostMessageW(window, WM_APP, 0, 0); // handled inside the menu's loop
                return 0;
            }
            if (message == WM_APP) {
                EXPECT_TRUE(PlatformTest_GetPopupItemRect(0, 1, &settings));
                tap((settings.left + settings.right) / 2, (settings.top + settings.bottom) / 2);
                return 0;
            }
            return std::nullopt;
        });
    tap(200, 310); // the right soft key
    pump();
    // For a bar's menu the low word of lParam is the command of the button that opened it, here
    // the dropdown's 40001.
    EXPECT_EQ(LOWORD(init_param), 40001);
    // Above the bar, aligned to the right key's right edge (inside the menu's 1-pixel frame).
    EXPECT_EQ(settings.bottom, 320 - 26 - 1);
    EXPECT_EQ(settings.right, 240 - 1);
    // Opening the dropdown sends no command of its own, so 40001 is absent from the list.
    EXPECT_EQ(commands(form), std::vector<int>{40003});
}

TEST_F(MenuBars, SoftKeysPressTheBarsButtonsOnHandheldsThatHaveThem) {
    // An empty expected list has a second meaning: the bar takes no soft keys, so the form must
    // see them as ordinary keys.
    struct Case {
        const char* settings;
        UINT id;
        bool shell;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Windows Mobile 5 Pocket PC: the left key presses the first button; the right one
        // opens the second's menu, dismissed here.
        {"platform=PocketPC\n", 1117, false, {40000}},
        {"platform=Smartphone\n", 18100, true, {18201, 18200}},
        // An older Pocket PC has no soft keys: the keys reach the focus as keys.
        {"platform=PocketPC2003\n", 117, false, {}},
    };
    for (const Case& c : cases) {
        use_profile(c.settings);
        HWND form = make_form();
        HMODULE shell =
            c.shell ? LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
        HWND bar = make_bar(form, c.id, shell);
        ASSERT_NE(bar, nullptr) << c.settings;
        // Queues a dismissal for the menu the right key may open; without it the menu's loop would
        // wait for input that never comes.
        PlatformTest_AnswerNextPopup(nullptr);
        press(VK_TSOFT1);
        press(VK_TSOFT2);
        pump();
        EXPECT_EQ(commands(form), c.expected) << c.settings;
        const bool keys_reached_form = !seen_of(form, WM_KEYUP).empty();
        // A key goes either to the bar or to the form, not to both. This compares the two
        // outcomes: key releases at the form are expected exactly when no commands are.
        EXPECT_EQ(keys_reached_form, c.expected.empty()) << c.settings;
        // A case that opens no menu leaves its answer unused, and it would then dismiss a popup of
        // a later case.
        PlatformTest_ClearPopupAnswers();
        // The bar is owned by the form and goes with it, so the next case starts without an old
        // bar to catch its keys.
        DestroyWindow(form);
        if (shell)
            FreeLibrary(shell);
        Journal::get().clear();
    }
}

TEST_F(MenuBars, AfterTheOverrideBackArrivesAsHotKeyPressAndRelease) {
    use_profile("platform=Smartphone\n");
    HWND form = make_form();
    HMODULE shell = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HWND bar = make_bar(form, 18100, shell);
    FreeLibrary(shell);
    ASSERT_NE(bar, nullptr);
    press(VK_TBACK);
    pump();
    EXPECT_EQ(seen_of(form, WM_KEYDOWN).size(), 1u) << "before the override Back is a key";
    EXPECT_TRUE(seen_of(form, WM_HOTKEY).empty());
    Journal::get().clear();

    const UINT both = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
    // The low word of lParam says which flags to change and the high word gives their new values.
    // Here both flags are switched on; the later call with a high word of 0 switches the same two
    // off.
    EXPECT_TRUE(SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(both, both)));
    press(VK_TBACK);
    pump();
    EXPECT_TRUE(seen_of(form, WM_KEYDOWN).empty());
    // A copy of the messages, so it is still there for the replay below after the journal has been
    // cleared.
    const std::vector<Seen> hot = seen_of(form, WM_HOTKEY);
    ASSERT_EQ(hot.size(), 2u);
    // The high word is the virtual key, 27 for Back. The low word holds the modifiers, where
    // MOD_KEYUP is what tells the release from the press.
    EXPECT_EQ(HIWORD(hot[0].lparam), 27);
    EXPECT_FALSE(LOWORD(hot[0].lparam) & MOD_KEYUP);
    EXPECT_EQ(HIWORD(hot[1].lparam), 27);
    EXPECT_TRUE(LOWORD(hot[1].lparam) & MOD_KEYUP);

    // Handed on to the focus, Back is a Backspace.
    Journal::get().clear();
    // Both messages have to be handed on: the press becomes the key-down and the character, the
    // release the key-up. They are expected without a pump() in between.
    SHSendBackToFocusWindow(WM_HOTKEY, hot[0].wparam, hot[0].lparam);
    SHSendBackToFocusWindow(WM_HOTKEY, hot[1].wparam, hot[1].lparam);
    EXPECT_EQ(seen(form, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
              (std::vector<std::string>{"KEYDOWN", "CHAR", "KEYUP"}));
    // The character is 8, Backspace, and not the 27 that the hot key carried.
    EXPECT_EQ(seen_of(form, WM_CHAR)[0].wparam, WPARAM(VK_BACK));

    // Switched off again, Back is a key once more.
    Journal::get().clear();
    SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK, MAKELPARAM(both, 0));
    press(VK_TBACK);
    pump();
    EXPECT_TRUE(seen_of(form, WM_HOTKEY).empty());
}

TEST_F(MenuBars, ABarGoesWithItsOwnerAndAProgramHasAtMostSixteen) {
    HWND form = make_form();
    HWND bar = make_bar(form);
    ASSERT_NE(bar, nullptr);
    DestroyWindow(form);
    EXPECT_FALSE(IsWindow(bar));

    HWND owner = make_form();
    std::vector<HWND> bars;
    // The first bar went with its form above and no longer counts, so all sixteen places are free.
    for (int i = 0; i < 16; ++i)
        bars.push_back(make_bar(owner, 117));
    EXPECT_EQ(std::count(bars.begin(), bars.end(), nullptr), 0);
    EXPECT_EQ(make_bar(owner, 117), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    // Destroying one bar gives its place back, and the next request succeeds.
    DestroyWindow(bars.back());
    EXPECT_NE(make_bar(owner, 117), nullptr);
}

TEST_F(MenuBars, TheBarStaysAboveWindowsMadeAndBroughtForwardAfterIt) {
    HWND form = make_form();
    HWND bar = make_bar(form);
    ASSERT_NE(bar, nullptr);
    // Covers the whole screen, the bar's strip included, and is made and activated after the bar.
    // A point in the strip must still find the bar, while one above it finds this window.
    HWND later = make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 240, 320});
    SetForegroundWindow(later);
    EXPECT_EQ(WindowFromPoint(POINT{120, 310}), bar);
    EXPECT_EQ(WindowFromPoint(POINT{120, 100}), later);
}

TEST_F(MenuBars, NavigateBackWithNothingBeforeShowsTheDesktopAndTheBarGoesWithItsForm) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"DesktopExplorerWindow";
    RegisterClassW(&wc);
    // Made before the form, so it lies behind it and is what remains to be shown once the form is
    // minimised.
    HWND desktop = make(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Desktop",
                        u"DesktopExplorerWindow");
    HWND form = make_form();
    HWND bar = make_bar(form);
    ASSERT_NE(bar, nullptr);
    HMODULE shell = LoadLibraryW(u"aygshell.dll");
    // The function is exported by number, so the ordinal is passed in place of a name. The pointer
    // is used before FreeLibrary, since it need not stay valid afterwards.
    auto back = reinterpret_cast<void (*)()>(GetProcAddressW(shell, MAKEINTRESOURCEW(183)));
    ASSERT_NE(back, nullptr);
    back();
    FreeLibrary(shell);
    EXPECT_TRUE(IsIconic(form));
    EXPECT_EQ(GetForegroundWindow(), desktop);
    EXPECT_FALSE(IsWindowVisible(bar)) << "hidden while its form is minimised";
    // The bar was hidden, not destroyed, so restoring the form is enough to bring it back.
    ShowWindow(form, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(GetForegroundWindow(), form);
    // The window has to go first, because a class with a living window cannot be unregistered.
    // Removing both keeps later tests from finding this desktop.
    DestroyWindow(desktop);
    UnregisterClassW(u"DesktopExplorerWindow", nullptr);
}

TEST_F(MenuBars, TheBarOfTheFormBroughtForwardShowsAboveAnotherFormsBar) {
    HWND first = make_form();
    HWND first_bar = make_bar(first);
    HWND second = make_form();
    HWND second_bar = make_bar(second);
    ASSERT_NE(first_bar, nullptr);
    ASSERT_NE(second_bar, nullptr);
    // Both bars fill the same strip, so the window found at this point shows which one is on top.
    // It starts as the later form's bar and must change when the first form is brought forward.
    EXPECT_EQ(WindowFromPoint(POINT{120, 310}), second_bar);
    SetForegroundWindow(first);
    EXPECT_EQ(WindowFromPoint(POINT{120, 310}), first_bar);
    EXPECT_EQ(WindowFromPoint(POINT{120, 100}), first);
}

} // namespace
