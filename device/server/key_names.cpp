/*
 * Turns a key's name, as typed by a person, into a virtual key number. key_by_name lowers the case
 * and then tries the table, a single letter or digit, a "0x" number and an "f" number, in that
 * order; text that fits none of them gives nullopt. The help text is written by hand and must be
 * kept in step with the table and these patterns.
 */
#include "device/server/key_names.h"

#include "platform/keys.h"

#include <string>

namespace device {
namespace {

struct KeyName {
    std::string_view name;
    std::uint32_t key;
};

// Names must be in lower case, because the input is lowered before it is compared and a capital
// here would never match. Several names may give one key, as "esc" and "escape" do.
constexpr KeyName kNames[] = {
    // The handheld's buttons.
    {"soft1", VK_TSOFT1},
    {"soft2", VK_TSOFT2},
    {"talk", VK_TTALK},
    {"end", VK_TEND},
    {"home", VK_THOME},
    {"back", VK_TBACK},
    {"action", VK_TACTION},
    {"up", VK_TUP},
    {"down", VK_TDOWN},
    {"left", VK_TLEFT},
    {"right", VK_TRIGHT},
    {"volumeup", VK_TVOLUMEUP},
    {"volumedown", VK_TVOLUMEDOWN},
    {"star", VK_TSTAR},
    {"pound", VK_TPOUND},
    {"record", VK_TRECORD},
    {"camera", VK_TCAMERA},
    {"comm", VK_TCOMMMANAGER},
    {"start", VK_LWIN},
    {"app1", VK_APP1},
    {"app2", VK_APP2},
    {"app3", VK_APP3},
    {"app4", VK_APP4},
    {"app5", VK_APP5},
    {"app6", VK_APP6},
    // A keyboard's keys.
    {"enter", VK_RETURN},
    {"escape", VK_ESCAPE},
    {"esc", VK_ESCAPE},
    {"backspace", VK_BACK},
    {"tab", VK_TAB},
    {"space", VK_SPACE},
    {"shift", VK_SHIFT},
    {"control", VK_CONTROL},
    {"ctrl", VK_CONTROL},
    {"insert", VK_INSERT},
    {"delete", VK_DELETE},
    // "home" and "end" are the handheld's buttons.
    {"keyboardhome", VK_HOME},
    {"keyboardend", VK_END},
};

// Longer than any name the table or the patterns accept.
constexpr std::size_t kLongestName = 16;

// Changes ASCII letters only and does not depend on the locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes lower-case digits only; key_by_name has already lowered the text.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool is_decimal(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "0x01" .. "0xFE": one or two hex digits.
std::optional<std::uint32_t> key_by_number(std::string_view digits) {
    // Also turns away a bare "0x". For "0x5b" the loop makes 5 and then 5 * 16 + 11 = 91.
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = hex_digit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (value < 0x01 || value > 0xFE)
        return std::nullopt;
    return value;
}

// "f1" .. "f24".
std::optional<std::uint32_t> function_key(std::string_view digits) {
    // is_decimal comes first because it rejects empty text, which makes digits[0] valid. A leading
    // zero is refused, so "f01" is no key.
    if (!is_decimal(digits) || digits.size() > 2 || digits[0] == '0')
        return std::nullopt;
    int number = 0;
    for (char c : digits)
        number = number * 10 + (c - '0');
    if (number < 1 || number > 24)
        return std::nullopt;
    // Counts on VK_F1 to VK_F24 being consecutive: "f5" is VK_F1 + 4.
    return static_cast<std::uint32_t>(VK_F1 + number - 1);
}

} // namespace

std::optional<std::uint32_t> key_by_name(std::string_view name) {
    // Long input is refused before it is copied. A longer name in the table would need
    // kLongestName raised.
    if (name.empty() || name.size() > kLongestName)
        return std::nullopt;
    std::string text;
    for (char c : name)
        text.push_back(lower(c));

    for (const KeyName& entry : kNames)
        if (entry.name == text)
            return entry.key;
    // Letter keys are numbered by their capitals and digit keys by their characters: "q" gives
    // 'Q'. A lone "f" ends here as the letter and never reaches function_key.
    if (text.size() == 1) {
        const char c = text[0];
        if (c >= 'a' && c <= 'z')
            return static_cast<std::uint32_t>(c - 'a' + 'A');
        if (c >= '0' && c <= '9')
            return static_cast<std::uint32_t>(c);
        return std::nullopt;
    }
    if (text.starts_with("0x"))
        return key_by_number(std::string_view(text).substr(2));
    // Any other word starting with f comes here too, and fails in is_decimal.
    if (text[0] == 'f')
        return function_key(std::string_view(text).substr(1));
    return std::nullopt;
}

std::string key_names_help() {
    return "Keys: the handheld's buttons soft1, soft2, talk, end, home, back, action, up, down, "
           "left, right, volumeup, volumedown, star, pound, record, camera, comm (Comm Manager), "
           "start, app1 to app6; the keyboard's "
           "enter, escape (esc), backspace, tab, space, shift, control (ctrl), f1 to f24, a "
           "letter or a digit; or a virtual key number 0x01 to 0xFE. Names take any case.";
}

} // namespace device
