// Key presses to characters, with the handheld's US keyboard layout.
#include "engine.h"

namespace platform::window {
namespace {

// Turns key-down messages into character messages. TranslateMessage picks out the key messages,
// and character_for maps the virtual key to a character using the key state held in the calling
// thread's queue. Letters, digits and the keypad are computed, and other punctuation is looked up
// in a table of plain and shifted pairs. A result of 0 means the key has no character, and nothing
// is posted.
struct ShiftedPair {
    BYTE key;
    char16_t plain;
    char16_t shifted;
};

constexpr ShiftedPair kPunctuation[] = {
    {VK_OEM_1, u';', u':'},     {VK_OEM_PLUS, u'=', u'+'},   {VK_OEM_COMMA, u',', u'<'},
    {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},
    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},      {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},
};

// Indexed by the digit's value, so it starts with the character above 0: Shift+2 takes index 2,
// which is '@'.
constexpr char16_t kShiftedDigits[] = u")!@#$%^&*(";

char16_t character_for(UINT vk, const BYTE* keys) {
    // The high bit of a key's state means held down; the low bit of Caps Lock means switched on.
    const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
    const bool control = (keys[VK_CONTROL] & 0x80) != 0;
    const bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Control turns a letter into a control code whatever Shift says: Ctrl+C is 67 - 65 + 1 =
        // 3.
        if (control)
            return static_cast<char16_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other out. With neither, B gives 66 - 65 + 97 = 98,
        // which is 'b'.
        return static_cast<char16_t>((shift != caps) ? vk : vk - 'A' + 'a');
    }
    // Stands before all the remaining keys, so Control with a digit, Space or Return gives no
    // character.
    if (control)
        return 0;
    if (vk >= '0' && vk <= '9')
        return shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return u' ';
    case VK_RETURN:
        return u'\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return u'*';
    case VK_ADD:
        return u'+';
    case VK_SUBTRACT:
        return u'-';
    case VK_DECIMAL:
        return u'.';
    case VK_DIVIDE:
        return u'/';
    default:
        break;
    }
    for (const ShiftedPair& pair : kPunctuation)
        if (pair.key == vk)
            return shift ? pair.shifted : pair.plain;
    return 0;
}

} // namespace
} // namespace platform::window

using namespace platform::window;

BOOL TranslateMessage(const MSG* message) {
    if (!message)
        return FALSE;
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
    Lock lock(engine_mutex());
    Queue& queue = engine().own_queue();
    const char16_t c = character_for(static_cast<UINT>(message->wParam), queue.keys);
    if (c) {
        const UINT kind = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // Put at the front so that the character is retrieved before messages that were already
        // waiting behind the key press.
        queue.posted.push_front(MSG{message->hwnd, kind, static_cast<WPARAM>(c), message->lParam,
                                    message->time, message->pt});
        wake_locked();
    }
    // TRUE says that this was a key message, not that a character was posted.
    return TRUE;
}
