// The device keeps the clipboard for every program: what one copies another pastes, one program
// holds it at a time, and one that ends holding it leaves it usable.
#include "tests/device/device_fixture.h"

#include "platform/clipboard.h"
#include "platform/errors.h"

#include <csignal>
#include <string>

namespace device_test {
namespace {

using ClipboardDevice = DeviceTest;

std::u16string pasted() {
    if (!OpenClipboard(nullptr))
        return u"(not open)";
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    std::u16string text = block ? std::u16string(static_cast<const char16_t*>(block)) : u"(none)";
    CloseClipboard();
    return text;
}

TEST_F(ClipboardDevice, TextCopiedInOneProgramPastesInAnother) {
    Child copier({helper_program(), "copy", "From another program"});
    ASSERT_EQ(copier.read_line(), "copied");
    EXPECT_EQ(copier.wait().exit_code, 0);
    EXPECT_EQ(pasted(), u"From another program");
}

TEST_F(ClipboardDevice, ProgramKilledWithTheClipboardOpenLeavesItUsable) {
    Child holder({helper_program(), "hold-clipboard", "-"});
    ASSERT_EQ(holder.read_line(), "held");
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    holder.kill(SIGKILL);
    holder.wait();
    // The device frees it once it has seen the connection go.
    bool opened = false;
    for (int tries = 0; tries < 500 && !opened; ++tries) {
        opened = OpenClipboard(nullptr) != FALSE;
        if (!opened)
            Sleep(10);
    }
    ASSERT_TRUE(opened);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
}

} // namespace
} // namespace device_test
