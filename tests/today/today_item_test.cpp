// The item entry and the Today form in the in-process window engine, in a private device root with
// the built Today skin installed where the installer puts it.
#include "today/today_item.h"

#include "tests/support/temp_device_root.h"

#include "foundation/file.h"
#include "foundation/registry.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "platform/window_test_hooks.h"
#include "today/today_form.h"
#include "today/today_plugin.h"
#include "ui/controls/buttons/control_check.h"
#include "ui/controls/control_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

const char16_t kItemKey[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh";
const char16_t kProductKey[] = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh";

// The parent needs no behaviour of its own; the item under test handles its messages in its own
// window.
LRESULT today_screen_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

// Each test gets an empty device root, a 240x320 parent window and no installed skin; tests call
// `install_skin` before `enter` when they need a usable item.
class TodayItem : public ::testing::Test {
protected:
    void SetUp() override {
        // Time moves only when a test advances it, so the form's timers cannot fire in the middle
        // of a check.
        PlatformTest_UseTestClock(1000);
        PlatformTest_SetScreenSize(240, 320);
        WNDCLASSW screen_class{};
        screen_class.lpfnWndProc = today_screen_proc;
        screen_class.lpszClassName = u"TodayScreenTest";
        RegisterClassW(&screen_class);
        screen = CreateWindowExW(0, u"TodayScreenTest", u"Today", WS_VISIBLE, 0, 0, 240, 320,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override {
        // The item goes first because its window is a child of `screen`, and the class can be
        // unregistered only once no window uses it.
        today::delete_today_item();
        DestroyWindow(screen);
        UnregisterClassW(u"TodayScreenTest", nullptr);
        PlatformTest_UseRealClock();
    }

    // The built skin in the product's folder, changed by `damage` first.
    void install_skin(const std::function<void(std::string&)>& damage = {}) {
        fs::path folder =
            fs::path(root.path()) / "Program Files/Zarni/Talkmesh/skins/Today Default";
        fs::create_directories(folder);
        // Overwriting lets a test install again over a folder that is already there.
        fs::copy(TALKMESH_TEST_TODAY_SKIN_DIR, folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (!damage)
            return;
        // Only the copy in the device root is damaged, never the built skin other tests share.
        fs::path skin = folder / "Today Default.skin";
        std::ifstream in(skin, std::ios::binary);
        // Binary mode and a whole-file read keep zero bytes and line ends as they are, so the
        // offsets `damage` uses match the file.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        damage(bytes);
        // The temporary stream closes at the end of this statement, so the skin is complete on
        // disk before an entry reads it.
        std::ofstream(skin, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Passes the same `item` each time; only `fEnabled` changes, and other fields keep what
    // earlier calls left in them.
    HWND enter(bool enabled) {
        item.fEnabled = enabled;
        return today::initialize_custom_item(&item, screen);
    }

    // Declared first, so it is destroyed last, after TearDown has removed the windows that use its
    // files.
    test_support::TempDeviceRoot root;
    HWND screen = nullptr;
    TODAYLISTITEM item{};
};

TEST_F(TodayItem, EntryMakesAWindowOnlyForAUsableSkinAndAnEnabledItem) {
    struct Case {
        const char* skin;
        std::function<void(std::string&)> damage;
        bool installed;
        bool usable;
    };
    // Byte 8 is the low byte of the name's first unit, so 'T' becomes 'X'. Zeroing bytes 92 to 475
    // wipes the layout but leaves the name intact. Of the eight combinations with `enabled`, only
    // the fine, enabled one makes a window.
    const Case cases[] = {
        {"fine", {}, true, true},
        {"missing", {}, false, false},
        {"wrong name", [](std::string& b) { b[8] = 'X'; }, true, false},
        {"no layout", [](std::string& b) { std::fill(b.begin() + 92, b.begin() + 476, '\0'); },
         true, false},
    };
    for (const Case& c : cases)
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(std::string(c.skin) + (enabled ? ", enabled" : ", disabled"));
            // Clears the skin of the previous round; otherwise "missing" would find the one "fine"
            // installed.
            fs::remove_all(fs::path(root.path()) / "Program Files");
            // 7 is neither on nor off, so it survives only if the entry leaves the value alone; a
            // made item turns it into 1.
            os::reg_write_dword(kItemKey, u"Enabled", 7);
            if (c.installed)
                install_skin(c.damage);
            HWND window = enter(enabled);
            bool made = c.usable && enabled;
            EXPECT_EQ(window != nullptr, made);
            if (made) {
                EXPECT_EQ(GetParent(window), screen);
                RECT client{};
                GetClientRect(window, &client);
                EXPECT_EQ(client.bottom, 40) << "the window takes the form's height";
            }
            DWORD written = 0;
            ASSERT_TRUE(os::reg_read_dword(kItemKey, u"Enabled", written));
            EXPECT_EQ(written, made ? 1u : 7u);
            // Ends the item before the next round removes the folder its skin came from. It is
            // also called when no item was made.
            today::delete_today_item();
        }
}

TEST_F(TodayItem, SecondEntryDestroysTheFirstWindowBeforeMakingTheNext) {
    install_skin();
    HWND first = enter(true);
    ASSERT_NE(first, nullptr);
    HWND second = enter(true);
    ASSERT_NE(second, nullptr);
    // Only one item lives at a time, so the second entry ends the first without a call to
    // `delete_today_item`.
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    // The null result speaks for this call only; it does not mean that no item exists.
    EXPECT_EQ(enter(false), nullptr);
    EXPECT_TRUE(IsWindow(second)) << "a disabled entry leaves the live item alone";
}

TEST_F(TodayItem, ItemWhoseWindowTheScreenDestroyedIsDeletedCleanly) {
    install_skin();
    HWND window = enter(true);
    ASSERT_NE(window, nullptr);
    // Destroys the window behind the item's back, leaving the item object alive until the delete
    // below.
    DestroyWindow(window);
    // The form's timers would run on the dead window now.
    PlatformTest_AdvanceClock(2500);
    MSG msg;
    // A null window takes messages for the whole thread, so timer messages left over for the
    // destroyed window would be dispatched too.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    today::delete_today_item();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_NE(enter(true), nullptr) << "a new item follows";
}

TEST_F(TodayItem, SkinWithoutTheFormsControlsMakesNoItem) {
    // "btnProgram" renamed: the skin passes the probe but the form would miss a control.
    install_skin([](std::string& b) {
        // The name is UTF-16 in the skin, 10 letters in 20 bytes. The explicit length is needed
        // because a plain C string would end at the first zero byte.
        const std::string from("b\0t\0n\0P\0r\0o\0g\0r\0a\0m\0", 20);
        // Same length as `from`, so nothing in the skin moves and the renamed control is the only
        // difference.
        const std::string to("b\0t\0n\0P\0r\0o\0g\0r\0a\0x\0", 20);
        for (auto at = b.find(from); at != std::string::npos; at = b.find(from, at + 1))
            b.replace(at, from.size(), to);
    });
    EXPECT_EQ(enter(true), nullptr);
}

TEST_F(TodayItem, RefreshQueryWithoutTheShellsReadyEventAnswersNothing) {
    install_skin();
    HWND window = enter(true);
    ASSERT_NE(window, nullptr);
    HWND before = GetForegroundWindow();
    // Zeroed so that a height written by the query would show; the form's real height is 40.
    item.cyp = 0;
    EXPECT_EQ(SendMessageW(window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, WPARAM(&item), 0), 0);
    EXPECT_EQ(item.cyp, 0u);
    EXPECT_EQ(GetForegroundWindow(), before) << "the query moves nothing to the front";
}

// Looks through the form's direct children only and returns the first match, or null. Callers
// check for null before use.
ui::Control* child(today::TodayForm& form, const std::u16string& name) {
    for (ui::Control* c : form.children())
        if (c->name() == name)
            return c;
    return nullptr;
}

TEST_F(TodayItem, RefreshShowsThePublishedStateAndTheRunningMarker) {
    install_skin();
    ASSERT_NE(enter(true), nullptr);
    today::TodayForm& form = *today::today_item_instance()->form();
    // The cast is unchecked and relies on the skin giving these names to controls of these types.
    // A null stays null through it, so the assertion below still catches a missing control.
    auto* magic = static_cast<ui::ControlCheck*>(child(form, u"chkMagic"));
    auto* recognize = static_cast<ui::ControlCheck*>(child(form, u"chkRecognize"));
    auto* label = static_cast<ui::ControlFrame*>(child(form, u"frmMagic"));
    ASSERT_TRUE(magic && recognize && label);

    // The marker is held for writing while the main program runs; the probe never changes it.
    const std::u16string marker = u"\\Program Files\\Zarni\\Talkmesh\\running";
    {
        // Four known bytes let the size check after the loop notice a probe that truncates or
        // extends the file.
        os::File written(marker, os::File::WRITE);
        ASSERT_EQ(written.write("held", 4), 4);
    }
    struct State {
        const char* what;
        bool held;
        DWORD magic_enable, user_wants, tags, recording;
        bool magic_enabled, magic_checked, recognize_enabled, recognize_checked;
        const char16_t* label;
    };
    // The magic switch is enabled by MagicEnable alone, but checked only when the program runs and
    // both MagicEnable and UserWantsMagic are 1; the label follows the check. With the program not
    // running, 1 and 1 still give "Magic word is off". The recognition switch is enabled by
    // TagsExist and checked by Recording.
    const State states[] = {
        {"running, magic on", true, 1, 1, 1, 0, true, true, true, false, u"Magic word is on"},
        {"running, user turned magic off", true, 1, 0, 1, 0, true, false, true, false,
         u"Magic word is off"},
        {"not running", false, 1, 1, 1, 0, true, false, true, false, u"Magic word is off"},
        {"magic disabled", true, 0, 1, 0, 0, false, false, false, false, u"Magic word is off"},
        {"recording", true, 1, 1, 1, 1, true, true, true, true, u"Magic word is on"},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.what);
        os::reg_write_dword(kProductKey, u"MagicEnable", s.magic_enable);
        os::reg_write_dword(kProductKey, u"UserWantsMagic", s.user_wants);
        os::reg_write_dword(kProductKey, u"TagsExist", s.tags);
        os::reg_write_dword(kProductKey, u"Recording", s.recording);
        {
            // Holds the marker open just for the probe. APPEND keeps its four bytes, and an empty
            // optional stands for a program that is not running.
            std::optional<os::File> holder;
            if (s.held)
                holder.emplace(marker, os::File::APPEND);
            form.probe_running();
        }
        // Comes after the probe, because the shown state combines the registry values with the
        // running flag the probe stored. The marker is already released here, so the flag must
        // outlast it.
        form.refresh_state();
        EXPECT_EQ(form.main_running(), s.held);
        EXPECT_EQ(magic->is_enabled(), s.magic_enabled);
        EXPECT_EQ(magic->is_checked(), s.magic_checked);
        EXPECT_EQ(recognize->is_enabled(), s.recognize_enabled);
        EXPECT_EQ(recognize->is_checked(), s.recognize_checked);
        EXPECT_EQ(label->text(), s.label);
    }
    EXPECT_EQ(os::File(marker, os::File::READ).size(), 4);
    // With the marker gone, the probe must report not running and must not create the file while
    // trying to open it.
    fs::remove(fs::path(root.path()) / "Program Files/Zarni/Talkmesh/running");
    form.probe_running();
    EXPECT_FALSE(form.main_running());
    EXPECT_FALSE(fs::exists(fs::path(root.path()) / "Program Files/Zarni/Talkmesh/running"));
}

} // namespace

namespace {

TEST_F(TodayItem, SelectionMessagesShowTheFocusOnTheItemsControls) {
    install_skin();
    HWND window = enter(true);
    ASSERT_NE(window, nullptr);
    // The instance is used without a null check, which is sound only because the window was
    // asserted first.
    today::TodayForm& form = *today::today_item_instance()->form();
    ui::Control* program = child(form, u"btnProgram");
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->has_focus());
    // Answering 1 tells the screen that the item takes the selection itself; focus then lands on
    // the program button.
    EXPECT_EQ(SendMessageW(window, WM_TODAYCUSTOM_RECEIVEDSELECTION, 0, 0), 1);
    EXPECT_TRUE(program->has_focus());
    // Losing the selection is answered with 1 as well and must take the focus off again, or the
    // item would still look selected.
    EXPECT_EQ(SendMessageW(window, WM_TODAYCUSTOM_LOSTSELECTION, 0, 0), 1);
    EXPECT_FALSE(program->has_focus());
}

} // namespace
