// The shell outlives a Today item that crashes in its window or hangs in its entry: it starts again
// without that item, and a person sees the Today screen with the other items.
#include "tests/device/shell_device_fixture.h"

#include "platform/registry.h"
#include "platform/today.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace device_test {
namespace {

bool set_text(HKEY key, const char16_t* name, const std::u16string& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * 2)) == ERROR_SUCCESS;
}

bool set_dword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

class TodayItemGuard : public ShellDeviceTest {
protected:
    // The misbehaving item's library under "\Windows", registered as `names` in that order.
    void register_items(const std::vector<std::u16string>& names) {
        std::filesystem::create_directories(root_.path() + "/Windows");
        std::filesystem::copy_file(TALKMESH_TEST_BAD_TODAY_ITEM,
                                   root_.path() + "/Windows/baditem.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        for (const std::u16string& name : names) {
            HKEY key = nullptr;
            const std::u16string path = u"SOFTWARE\\Microsoft\\Today\\Items\\" + name;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            EXPECT_TRUE(set_dword(key, u"Type", TODAY_ITEM_DLL));
            EXPECT_TRUE(set_dword(key, u"Enabled", 1));
            EXPECT_TRUE(set_text(key, u"DLL", u"\\Windows\\baditem.dll"));
            RegCloseKey(key);
        }
    }
    // The shell is up again with its Today screen, holding `shown` and not `skipped`.
    static bool today_shows(const std::string& shown, const std::string& skipped) {
        const Finished today = devicectl({"today"});
        return today.exit_code == 0 && today.out.find(shown + " height=20") != std::string::npos &&
               today.out.find(skipped) == std::string::npos;
    }
};

TEST_F(TodayItemGuard, AnItemWhoseWindowCrashesIsSkippedAndTheShellLivesOn) {
    register_items({u"CrashOnPaint", u"Plain"});
    start("PocketPC", "240x320");
    ASSERT_TRUE(eventually([] { return today_shows("Plain", "CrashOnPaint"); }))
        << devicectl({"today"}).out << device_log();
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    EXPECT_TRUE(today_shows("Plain", "CrashOnPaint"));
    const std::string log = device_log();
    EXPECT_NE(log.find("the shell ended by signal 11; it starts again"), std::string::npos) << log;
    EXPECT_NE(log.find("the Today item \"CrashOnPaint\" ended the shell; it is skipped"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("not started again"), std::string::npos) << log;

    // The same after the device starts again: the item stays skipped until a reload.
    start("PocketPC", "240x320");
    ASSERT_TRUE(eventually([] { return today_shows("Plain", "CrashOnPaint"); }))
        << devicectl({"today"}).out;
}

TEST_F(TodayItemGuard, AnItemWhoseEntryHangsCostsTheItemNotTheShell) {
    register_items({u"HangInEntry", u"Plain"});
    start("PocketPC", "240x320");
    // The shell waits a while for the entry, then starts again without it.
    ASSERT_TRUE(eventually([] { return today_shows("Plain", "HangInEntry"); }))
        << devicectl({"today"}).out << device_log();
    ASSERT_EQ(devicectl({"sync"}).exit_code, 0);
    const std::string log = device_log();
    EXPECT_NE(log.find("a Today item's entry did not return"), std::string::npos) << log;
    EXPECT_NE(log.find("the Today item \"HangInEntry\" ended the shell; it is skipped"),
              std::string::npos)
        << log;
}

} // namespace
} // namespace device_test
