// The edit on the device's screen, in another process: the test skin's edit and a dialog's
// platform "EDIT" take typed text and Shift+Left selections from devicectl, and look like the
// committed pictures (the helper's clock stands still, so the caret always shows).
#include "platform/window.h"
#include "tests/device/screen_picture.h"
#include "tests/device/shell_device_fixture.h"
#include "tests/ui/controls/edit_demo_skin.h"

#include <gtest/gtest.h>

namespace {

using namespace device_test;

class EditDevice : public ShellDeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; only the helper meets the device.
        GetForegroundWindow();
        ShellDeviceTest::SetUp();
    }

    static void ctl(const std::vector<std::string>& args) {
        const Finished done = devicectl(args);
        ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    }

    // Types at the end of the text and selects the last `selected` characters with Shift+Left,
    // in one call of devicectl.
    static void type_and_select(const std::vector<std::string>& type, int selected) {
        // The program's window takes the keys once it is up and idle; typed text and keys reach
        // it by two ways, so each waits until the program has taken what came before.
        std::vector<std::string> args = {"sync",   "--then", "key",    "keyboardend",
                                         "--then", "sync",   "--then", "type"};
        args.insert(args.end(), type.begin(), type.end());
        for (const char* step : {"--then", "sync", "--then", "key", "shift", "down"})
            args.push_back(step);
        for (int i = 0; i < selected; ++i)
            for (const char* step : {"--then", "key", "left"})
                args.push_back(step);
        for (const char* step : {"--then", "key", "shift", "up"})
            args.push_back(step);
        ctl(args);
    }
};

TEST_F(EditDevice, TypedTextAndAShiftSelectionShowInTheSkinnedEditAndTheDialogsEdit) {
    for (const char* screen : {"240x320", "480x640"}) {
        SCOPED_TRACE(screen);
        const int scale = std::string(screen) == "240x320" ? 1 : 2;
        start("PocketPC", screen);
        edit_demo::write_skin(root_, 268);

        Child form({TALKMESH_TEST_EDIT_HELPER_BIN, "form"});
        ASSERT_EQ(form.read_line(), "ready");
        type_and_select({" says hi"}, 2);
        expect_like_reference(screenshot(), std::string("edit_form_") + screen + ".png",
                              80 * scale * scale);
        ctl({"tap", std::to_string(215 * scale), std::to_string(13 * scale)});
        EXPECT_EQ(form.read_line(), "text=Voice says hi");
        EXPECT_EQ(form.wait().exit_code, 0);

        Child dialog({TALKMESH_TEST_EDIT_HELPER_BIN, "dialog"});
        ASSERT_EQ(dialog.read_line(), "ready");
        type_and_select({"--composition", " two"}, 3);
        expect_like_reference(screenshot(), std::string("edit_dialog_") + screen + ".png",
                              80 * scale * scale);
        ctl({"key", "enter"});
        EXPECT_EQ(dialog.read_line(), "text=Macro two");
        EXPECT_EQ(dialog.wait().exit_code, 0);
    }
}

} // namespace
