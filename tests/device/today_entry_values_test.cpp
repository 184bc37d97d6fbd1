// The Today screen's reading of an item's registry entry: values of the wrong type or size, texts
// without an end or of odd length are refused or read whole, never half.
#include "device/programs/shell/today_registry.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stores raw bytes as a registry value and checks what the Today screen's readers make of them.
// Each case pairs a type and bytes with whether the read should succeed and what it should give.
// The fixture writes them all under one name, so a case replaces the one before it, and the output
// starts from a marker that shows whether a refused read touched it.
struct Value {
    DWORD type;
    std::vector<BYTE> bytes;
};

class TodayEntryValues : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Today\\Items\\X", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(key_); }
    void set(const Value& v) {
        ASSERT_EQ(RegSetValueExW(key_, u"V", 0, v.type, v.bytes.data(), DWORD(v.bytes.size())),
                  ERROR_SUCCESS);
    }
    // Outlives the open key: it is built before SetUp and destroyed after TearDown has closed the
    // key.
    test_support::TempDeviceRoot root_;
    HKEY key_ = nullptr;
};

// The extra zero bytes choose the ending: 0 leaves the text without an end, 1 adds half a
// character, 2 a proper end, and 4 the double end of a REG_MULTI_SZ.
std::vector<BYTE> utf16(const std::u16string& text, std::size_t extra_bytes = 0) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                            reinterpret_cast<const BYTE*>(text.data() + text.size()));
    bytes.resize(bytes.size() + extra_bytes, 0);
    return bytes;
}

// The REG_BINARY and REG_SZ cases are four bytes long too (for the text, 2 of "4" and 2 of its
// end), so only their type can get them refused.
TEST_F(TodayEntryValues, NumbersAreTakenOnlyWhenTheyAreWholeDwords) {
    const struct {
        Value value;
        bool read;
        DWORD expected;
    } cases[] = {
        {{REG_DWORD, {4, 0, 0, 0}}, true, 4},
        {{REG_DWORD, {4, 0}}, false, 0},
        {{REG_DWORD, {}}, false, 0},
        {{REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}}, false, 0},
        {{REG_BINARY, {4, 0, 0, 0}}, false, 0},
        {{REG_SZ, utf16(u"4", 2)}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value.bytes));
        set(c.value);
        DWORD out = 0xA5A5A5A5u;
        EXPECT_EQ(shell::today::read_dword(key_, u"V", out), c.read);
        EXPECT_EQ(out, c.read ? c.expected : 0xA5A5A5A5u) << "a refused value leaves the default";
    }
}

// "ab" with one extra byte is 5 bytes, and the odd one is dropped. A null inside the text stays,
// since only the one at the end is taken off. A REG_SZ of no bytes is a successful read that
// replaces "kept" with an empty text.
TEST_F(TodayEntryValues, TextsAreReadWholeWithOrWithoutTheirEnd) {
    // With MAX_PATH at 260 this is 1040 characters, 2082 bytes with the end, so a reader limited
    // to a path-sized buffer would fail here.
    const std::u16string longest(MAX_PATH * 4, u'd');
    const struct {
        Value value;
        bool read;
        std::u16string expected;
    } cases[] = {
        {{REG_SZ, utf16(u"\\Windows\\item.dll", 2)}, true, u"\\Windows\\item.dll"},
        {{REG_SZ, utf16(u"\\Windows\\item.dll")}, true, u"\\Windows\\item.dll"},
        {{REG_SZ, utf16(u"ab", 1)}, true, u"ab"},
        {{REG_SZ, {}}, true, u""},
        {{REG_SZ, utf16(std::u16string(u"a\0b", 3), 2)}, true, std::u16string(u"a\0b", 3)},
        {{REG_SZ, utf16(longest, 2)}, true, longest},
        {{REG_DWORD, {1, 0, 0, 0}}, false, u"kept"},
        {{REG_MULTI_SZ, utf16(u"a", 4)}, false, u"kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value.bytes.size()));
        set(c.value);
        std::u16string out = u"kept";
        EXPECT_EQ(shell::today::read_text(key_, u"V", out), c.read);
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace
