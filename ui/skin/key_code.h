#pragma once
// The framework's key numbers, the Bind table that names them, and the translation from the
// platform's virtual keys.
#include <cstdint>
#include <string>

namespace ui {

using KeyCode = std::int32_t;

enum : KeyCode {
    KEY_NONE = 0,
    KEY_SHIFT = 1,
    KEY_CTRL = 2,
    KEY_ALT = 3,
    KEY_LEFT = 4,
    KEY_RIGHT = 5,
    KEY_UP = 6,
    KEY_DOWN = 7,
    KEY_ESC = 8,
    KEY_ENTER = 9,
    KEY_SPACE = 10,
    KEY_BACKSPACE = 11,
    KEY_DEL = 12,
    KEY_INSERT = 13,
    KEY_HOME = 14,
    KEY_END = 15,
    KEY_PAGE_DOWN = 16,
    KEY_PAGE_UP = 17,
    KEY_TAB = 18,
    KEY_CONTEXT_MENU = 19,
    KEY_A = 20, // to KEY_A + 25, Z
    KEY_0 = 46, // to KEY_0 + 9
    KEY_STAR = 56,
    KEY_POUND = 57,
    KEY_CALL_MAKE = 58,
    KEY_CALL_END = 59,
    KEY_SLIDE = 60,
    KEY_SOFT_LEFT = 61,
    KEY_SOFT_RIGHT = 62,
    KEY_VOLUME_UP = 63,
    KEY_VOLUME_DOWN = 64,
    KEY_PLUS = 65,
    KEY_MINUS = 66,
    KEY_DOT = 67,
    KEY_SLASH = 68,
};

inline constexpr int kKeyCodeCount = 69;

struct BindEntry {
    KeyCode code;
    const char* name;          // null in the terminating entry
    const char16_t* wide_name; // none for any entry: the narrow name is widened to compare
};

// 69 entries in code order, except that 58 and 59 stand before 56 and 57, then a terminator.
extern const BindEntry kBindTable[kKeyCodeCount + 1];

// Every virtual key without a key of its own gives KEY_NONE.
KeyCode virtual_key_to_key_code(int virtual_key);
inline KeyCode key_enter() {
    return KEY_ENTER;
}

// Exact, case-sensitive lookup in table order; false (and `code` untouched) for an unknown name.
bool parse_bind_key(const std::u16string& name, KeyCode& code);
// The name of the first entry with the code, or null.
const char* bind_key_name(KeyCode code);

} // namespace ui
