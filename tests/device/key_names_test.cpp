/*
 * Pins down how key_by_name turns a key's name into a virtual-key code. One table pairs accepted
 * names with the codes expected, and the other lists strings that must give an empty optional.
 * Each entry is looked up on its own, without a device, and SCOPED_TRACE puts the name into the
 * failure report.
 */
#include "device/server/key_names.h"

#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace device {
namespace {

TEST(KeyNames, NamesInAnyCaseGiveTheirVirtualKeys) {
    // Some names differ only slightly: "home" is VK_THOME but "keyboardhome" is VK_HOME, and "f"
    // alone is the letter while "f1" is a function key. A hexadecimal code may have a single
    // digit, so "0X1" gives 1.
    const struct {
        const char* name;
        std::uint32_t key;
    } cases[] = {
        {"soft1", VK_TSOFT1},
        {"SOFT2", VK_TSOFT2},
        {"Talk", VK_TTALK},
        {"end", VK_TEND},
        {"home", VK_THOME},
        {"back", VK_ESCAPE},
        {"action", VK_RETURN},
        {"up", VK_UP},
        {"down", VK_DOWN},
        {"left", VK_LEFT},
        {"RIGHT", VK_RIGHT},
        {"volumeup", VK_TVOLUMEUP},
        {"VolumeDown", VK_TVOLUMEDOWN},
        {"star", VK_TSTAR},
        {"pound", VK_TPOUND},
        {"record", VK_TRECORD},
        {"camera", VK_TCAMERA},
        {"Comm", VK_TCOMMMANAGER},
        {"start", VK_LWIN},
        {"app1", VK_APP1},
        {"APP6", VK_APP6},
        {"enter", VK_RETURN},
        {"escape", VK_ESCAPE},
        {"Esc", VK_ESCAPE},
        {"backspace", VK_BACK},
        {"tab", VK_TAB},
        {"space", VK_SPACE},
        {"shift", VK_SHIFT},
        {"control", VK_CONTROL},
        {"CTRL", VK_CONTROL},
        {"insert", VK_INSERT},
        {"Delete", VK_DELETE},
        {"keyboardhome", VK_HOME},
        {"KeyboardEnd", VK_END},
        {"f1", VK_F1},
        {"F12", VK_F12},
        {"f24", VK_F24},
        {"a", 'A'},
        {"Z", 'Z'},
        {"f", 'F'},
        {"0", '0'},
        {"9", '9'},
        {"0x26", VK_UP},
        {"0X1", 0x01},
        {"0xfe", 0xFE},
        {"0xC1", VK_APP1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = key_by_name(c.name);
        // Leaves the test at the first name not found, because the optional is dereferenced next.
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(*key, c.key);
    }
}

TEST(KeyNames, UnknownOrMalformedNamesGiveNothing) {
    // Several entries lie just past an accepted one: 0xFE and f24 pass, 0xFF and f25 do not. The
    // embedded NUL makes "up\0" three characters long, so it must not match "up".
    const std::string refused[] = {
        "",
        "0x",
        "0x0",
        "0x00",
        "0xFF",
        "0x100",
        "0xZZ",
        "0x-1",
        "x26",
        "f0",
        "f25",
        "f01",
        "f100",
        "fx",
        "app0",
        "app7",
        "soft",
        "soft3",
        " up",
        "up ",
        "volume up",
        "!",
        "é",
        "ab",
        "10",
        "enterx",
        std::string(1000, 'a'),
        std::string("up\0", 3),
        "0x41" + std::string(100, '0'),
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(key_by_name(name).has_value());
    }
}

} // namespace
} // namespace device
