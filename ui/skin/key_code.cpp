/*
 * Translates the platform's virtual keys into the framework's key numbers, and converts between
 * those numbers and the names used in bindings. Translation works by range arithmetic for digits
 * and letters and by a switch for the rest, while both name lookups scan one constant table up to
 * its null name.
 */
#include "ui/skin/key_code.h"

#include "platform/keys.h"

namespace ui {

// Codes are not indexes into this table: code 56, "*", stands at index 58, so lookups must search.
// The terminator is known by its null name, as its code 0 also belongs to "None".
const BindEntry kBindTable[kKeyCodeCount + 1] = {
    {0, "None", nullptr},       {1, "Shift", nullptr},        {2, "Ctrl", nullptr},
    {3, "Alt", nullptr},        {4, "Left", nullptr},         {5, "Right", nullptr},
    {6, "Up", nullptr},         {7, "Down", nullptr},         {8, "Esc", nullptr},
    {9, "Enter", nullptr},      {10, "Space", nullptr},       {11, "Backspace", nullptr},
    {12, "Del", nullptr},       {13, "Insert", nullptr},      {14, "Home", nullptr},
    {15, "End", nullptr},       {16, "PageDown", nullptr},    {17, "PageUp", nullptr},
    {18, "Tab", nullptr},       {19, "ContextMenu", nullptr}, {20, "A", nullptr},
    {21, "B", nullptr},         {22, "C", nullptr},           {23, "D", nullptr},
    {24, "E", nullptr},         {25, "F", nullptr},           {26, "G", nullptr},
    {27, "H", nullptr},         {28, "I", nullptr},           {29, "J", nullptr},
    {30, "K", nullptr},         {31, "L", nullptr},           {32, "M", nullptr},
    {33, "N", nullptr},         {34, "O", nullptr},           {35, "P", nullptr},
    {36, "Q", nullptr},         {37, "R", nullptr},           {38, "S", nullptr},
    {39, "T", nullptr},         {40, "U", nullptr},           {41, "V", nullptr},
    {42, "W", nullptr},         {43, "X", nullptr},           {44, "Y", nullptr},
    {45, "Z", nullptr},         {46, "0", nullptr},           {47, "1", nullptr},
    {48, "2", nullptr},         {49, "3", nullptr},           {50, "4", nullptr},
    {51, "5", nullptr},         {52, "6", nullptr},           {53, "7", nullptr},
    {54, "8", nullptr},         {55, "9", nullptr},           {58, "CALL_MAKE", nullptr},
    {59, "CALL_END", nullptr},  {56, "*", nullptr},           {57, "#", nullptr},
    {60, "SLIDE", nullptr},     {61, "SOFT_LEFT", nullptr},   {62, "SOFT_RIGHT", nullptr},
    {63, "VOLUME_UP", nullptr}, {64, "VOLUME_DOWN", nullptr}, {65, "+", nullptr},
    {66, "-", nullptr},         {67, ".", nullptr},           {68, "/", nullptr},
    {0, nullptr, nullptr},
};

KeyCode virtual_key_to_key_code(int vk) {
    // Digit and letter virtual keys equal their ASCII codes, so '7' gives 46 + 7 = 53, the entry
    // named "7".
    if (vk >= '0' && vk <= '9')
        return KEY_0 + (vk - '0');
    // Keypad digits share the codes of the top row, so a binding cannot tell the two apart.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return KEY_0 + (vk - VK_NUMPAD0);
    // For example, 'C' gives 20 + 2 = 22. This relies on the letter codes staying contiguous from
    // KEY_A.
    if (vk >= 'A' && vk <= 'Z')
        return KEY_A + (vk - 'A');
    switch (vk) {
    // Both keys arrive as KEY_BACKSPACE. No virtual key gives KEY_ESC here, although
    // parse_bind_key still accepts "Esc".
    case VK_BACK:
    case VK_ESCAPE: // the Back key of Smartphone devices
        return KEY_BACKSPACE;
    case VK_TAB:
        return KEY_TAB;
    case VK_RETURN:
        return KEY_ENTER;
    case VK_SHIFT:
        return KEY_SHIFT;
    case VK_CONTROL:
        return KEY_CTRL;
    case VK_MENU:
        return KEY_ALT;
    case VK_SPACE:
        return KEY_SPACE;
    case VK_PRIOR:
        return KEY_PAGE_UP;
    case VK_NEXT:
        return KEY_PAGE_DOWN;
    case VK_END:
        return KEY_END;
    case VK_HOME:
        return KEY_HOME;
    case VK_LEFT:
        return KEY_LEFT;
    case VK_UP:
        return KEY_UP;
    case VK_RIGHT:
        return KEY_RIGHT;
    case VK_DOWN:
        return KEY_DOWN;
    case VK_INSERT:
        return KEY_INSERT;
    case VK_DELETE:
        return KEY_DEL;
    case VK_APPS:
        return KEY_CONTEXT_MENU;
    case VK_MULTIPLY:
    // Phone keypads send their star and pound keys as F8 and F9.
    case VK_F8:
        return KEY_STAR;
    case VK_F9:
        return KEY_POUND;
    case VK_ADD:
        return KEY_PLUS;
    case VK_SUBTRACT:
        return KEY_MINUS;
    case VK_DECIMAL:
        return KEY_DOT;
    case VK_DIVIDE:
        return KEY_SLASH;
    // Windows Mobile reports the soft, call and volume keys as function keys, hence the cases from
    // here to F7.
    case VK_F1:
        return KEY_SOFT_LEFT;
    case VK_F2:
        return KEY_SOFT_RIGHT;
    case VK_F3:
        return KEY_CALL_MAKE;
    case VK_F4:
        return KEY_CALL_END;
    case VK_F6:
        return KEY_VOLUME_UP;
    case VK_F7:
        return KEY_VOLUME_DOWN;
    default:
        return KEY_NONE;
    }
}

bool parse_bind_key(const std::u16string& name, KeyCode& code) {
    for (const BindEntry* entry = kBindTable; entry->name; ++entry) {
        // Widening char by char is enough because the table's names are plain ASCII.
        std::u16string wide(entry->name, entry->name + std::char_traits<char>::length(entry->name));
        if (wide == name) {
            code = entry->code;
            return true;
        }
    }
    return false;
}

// Codes 0 to 68 all have an entry, so null comes back only for a number outside that range; 0
// gives "None".
const char* bind_key_name(KeyCode code) {
    for (const BindEntry* entry = kBindTable; entry->name; ++entry)
        if (entry->code == code)
            return entry->name;
    return nullptr;
}

} // namespace ui
