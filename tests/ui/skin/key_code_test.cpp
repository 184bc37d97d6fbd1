// Key codes: the Bind table's names both ways and the translation of virtual keys.
#include "platform/keys.h"
#include "ui/skin/key_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace ui;

// Checks the two conversions around key codes: between kBindTable's names and their codes, and
// from virtual keys to codes. The tests need no fixture and build on each other's facts: the first
// two pin names to numbers, the third pins virtual keys to the same numbers, and the last two tie
// the handheld buttons to named constants and list codes that no virtual key yields. wide() copies
// character by character, which suits the table's plain ASCII names.
std::u16string wide(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Walks the table up to the entry without a name, taking each name to its code and back. Two
// entries sharing a code would fail here, because bind_key_name could return only one of their
// names.
TEST(BindTable, EveryCodeHasOneNameThatLeadsBackToIt) {
    std::set<KeyCode> seen;
    int entries = 0;
    for (const BindEntry* e = kBindTable; e->name; ++e, ++entries) {
        EXPECT_EQ(e->wide_name, nullptr);
        // Starts at a value outside the table, so a parse that reports success without storing a
        // code is caught.
        KeyCode code = -1;
        ASSERT_TRUE(parse_bind_key(wide(e->name), code)) << e->name;
        EXPECT_EQ(code, e->code);
        EXPECT_STREQ(bind_key_name(e->code), e->name);
        seen.insert(e->code);
    }
    EXPECT_EQ(entries, 69);
    // 69 distinct codes with 68 as the largest fill 0 to 68 without a gap, provided none is
    // negative.
    EXPECT_EQ(seen.size(), 69u);
    EXPECT_EQ(*seen.rbegin(), 68);
    // The call keys stand before "*" and "#".
    EXPECT_EQ(kBindTable[56].code, KEY_CALL_MAKE);
    EXPECT_EQ(kBindTable[57].code, KEY_CALL_END);
    EXPECT_EQ(kBindTable[58].code, KEY_STAR);
    EXPECT_EQ(kBindTable[59].code, KEY_POUND);
}

// Letters run from "A" at 20 to "Z" at 20 + 25 = 45, and digits from "0" at 46 to "9" at 55. Case
// and trailing spaces count, and the empty name is unknown.
TEST(BindTable, NamesMatchExactlyWithLetterCase) {
    struct Case {
        const char16_t* name;
        KeyCode code; // -1: unknown
    };
    for (Case c : {Case{u"Enter", 9}, Case{u"enter", -1}, Case{u"ENTER", -1}, Case{u"A", 20},
                   Case{u"a", -1}, Case{u"Z", 45}, Case{u"0", 46}, Case{u"9", 55}, Case{u"*", 56},
                   Case{u"#", 57}, Case{u"CALL_MAKE", 58}, Case{u"SLIDE", 60}, Case{u"/", 68},
                   Case{u"Esc", 8}, Case{u"None", 0}, Case{u"", -1}, Case{u"Enter ", -1}}) {
        KeyCode code = -1;
        bool found = parse_bind_key(c.name, code);
        EXPECT_EQ(found, c.code >= 0)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        // For an unknown name this also checks that a failed parse does not leave some other code
        // behind in the output.
        EXPECT_EQ(code, c.code);
    }
    // 69 is one past the last code; values on either side of the range give null instead of a
    // name.
    EXPECT_EQ(bind_key_name(69), nullptr);
    EXPECT_EQ(bind_key_name(-1), nullptr);
    EXPECT_STREQ(bind_key_name(KEY_VOLUME_DOWN), "VOLUME_DOWN");
}

// Several virtual keys may share a code: '5' and VK_NUMPAD5 both give 46 + 5 = 51, and VK_BACK and
// VK_ESCAPE both give 11. Keys without a meaning give 0, and so do values outside the byte range
// such as -1 and 0x10000, which must not be used to index a table.
TEST(VirtualKeys, TranslateByTheFrameworkTable) {
    struct Case {
        int vk;
        KeyCode code;
    };
    for (Case c :
         {Case{VK_BACK, 11},    Case{VK_ESCAPE, 11},   Case{VK_TAB, 18},     Case{VK_RETURN, 9},
          Case{VK_SHIFT, 1},    Case{VK_CONTROL, 2},   Case{VK_MENU, 3},     Case{VK_SPACE, 10},
          Case{VK_PRIOR, 17},   Case{VK_NEXT, 16},     Case{VK_END, 15},     Case{VK_HOME, 14},
          Case{VK_LEFT, 4},     Case{VK_UP, 6},        Case{VK_RIGHT, 5},    Case{VK_DOWN, 7},
          Case{VK_INSERT, 13},  Case{VK_DELETE, 12},   Case{'0', 46},        Case{'5', 51},
          Case{VK_NUMPAD5, 51}, Case{VK_NUMPAD9, 55},  Case{'A', 20},        Case{'Z', 45},
          Case{VK_APPS, 19},    Case{VK_MULTIPLY, 56}, Case{VK_F8, 56},      Case{VK_F9, 57},
          Case{VK_ADD, 65},     Case{VK_SUBTRACT, 66}, Case{VK_DECIMAL, 67}, Case{VK_DIVIDE, 68},
          Case{VK_F1, 61},      Case{VK_F2, 62},       Case{VK_F3, 58},      Case{VK_F4, 59},
          Case{VK_F6, 63},      Case{VK_F7, 64},       Case{VK_F5, 0},       Case{0, 0},
          Case{255, 0},         Case{VK_SEPARATOR, 0}, Case{VK_F10, 0},      Case{-1, 0},
          Case{0x10000, 0}})
        EXPECT_EQ(virtual_key_to_key_code(c.vk), c.code) << c.vk;
    // Has to agree with the code VK_RETURN translates to above.
    EXPECT_EQ(key_enter(), 9);
}

// The platform defines many of these buttons as aliases of ordinary keys, VK_TSOFT1 being VK_F1
// for example, so this ties the numbers of the previous test to named constants.
TEST(VirtualKeys, TheHandheldsButtonsReachTheirFrameworkKeys) {
    EXPECT_EQ(virtual_key_to_key_code(VK_TSOFT1), KEY_SOFT_LEFT);
    EXPECT_EQ(virtual_key_to_key_code(VK_TSOFT2), KEY_SOFT_RIGHT);
    EXPECT_EQ(virtual_key_to_key_code(VK_TTALK), KEY_CALL_MAKE);
    EXPECT_EQ(virtual_key_to_key_code(VK_TEND), KEY_CALL_END);
    EXPECT_EQ(virtual_key_to_key_code(VK_TBACK), KEY_BACKSPACE);
    EXPECT_EQ(virtual_key_to_key_code(VK_TACTION), KEY_ENTER);
    EXPECT_EQ(virtual_key_to_key_code(VK_TSTAR), KEY_STAR);
    EXPECT_EQ(virtual_key_to_key_code(VK_TPOUND), KEY_POUND);
    EXPECT_EQ(virtual_key_to_key_code(VK_TVOLUMEUP), KEY_VOLUME_UP);
    EXPECT_EQ(virtual_key_to_key_code(VK_TVOLUMEDOWN), KEY_VOLUME_DOWN);
    EXPECT_EQ(virtual_key_to_key_code(VK_APP1), KEY_NONE);
}

// Both codes have names in the Bind table, but no virtual key from 0 to 255 leads to them. The
// Escape key itself arrives as KEY_BACKSPACE, because the handheld's Back button shares its value.
TEST(VirtualKeys, NoKeyGivesEscOrSlide) {
    for (int vk = 0; vk < 256; ++vk) {
        KeyCode code = virtual_key_to_key_code(vk);
        EXPECT_NE(code, KEY_ESC) << vk;
        EXPECT_NE(code, KEY_SLIDE) << vk;
    }
}

} // namespace
