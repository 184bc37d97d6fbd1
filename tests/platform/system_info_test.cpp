// What the device's settings tell about the machine: the OEM text and the page size.
#include "platform/errors.h"
#include "platform/memory.h"
#include "platform/system_parameters.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void write_settings(const test_support::TempDeviceRoot& root, const std::string& text) {
    std::filesystem::path path = root.path() + "/.talkmesh/settings";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

std::u16string oem_text(UINT size_bytes) {
    WCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    if (!SystemParametersInfoW(SPI_GETOEMINFO, size_bytes, buffer, 0))
        return u"<failed>";
    return buffer;
}

TEST(SystemParameters, TheOemTextComesFromTheDeviceSettingsCutToTheBuffer) {
    test_support::TempDeviceRoot root;
    EXPECT_EQ(oem_text(128), u"Talkmesh Handheld");
    write_settings(root, "oem=HTC Voyager \xC3\xA9\n");
    EXPECT_EQ(oem_text(128), u"HTC Voyager \u00E9");
    EXPECT_EQ(oem_text(8), u"HTC");      // four characters' room: three and the terminator
    EXPECT_EQ(oem_text(2), u"");         // room for the terminator only
    EXPECT_EQ(oem_text(1), u"<failed>"); // not even that
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    WCHAR buffer[8];
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETOEMINFO, 16, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoW(257, sizeof buffer, buffer, 0));
}

TEST(SystemInfo, ThePageSizeComesFromTheDeviceSettings) {
    test_support::TempDeviceRoot root;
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

} // namespace
