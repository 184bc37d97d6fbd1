/*
 * Translates SDL scancodes into the handheld's virtual keys through two constant tables of runs.
 * The entry function picks the table from the Alt state and the key, and look_up turns the
 * position within a run into the same position among the virtual keys. No state is kept, so a
 * caller that needs a release to match its press must remember the key it was given.
 */
#include "device/server/desktop_keys.h"

#include "platform/keys.h"

#include <SDL.h>

#include <iterator>

namespace device {
namespace {

// A run of consecutive scancodes mapped onto consecutive virtual keys.
struct KeyRun {
    SDL_Scancode first;
    // Inclusive; a single key has the same scancode as first and last.
    SDL_Scancode last;
    std::uint32_t first_key;
};

// SDL numbers the digits 1 to 9 and then 0, on the top row and the keypad alike, while virtual
// keys put 0 first; hence a row of its own for each 0. Several desktop keys may share one virtual
// key, as both Enter keys do. Alt has no row, so it gives 0.
constexpr KeyRun kKeys[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, 'A'},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, '1'},
    {SDL_SCANCODE_0, SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, VK_NUMPAD1},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_UP, SDL_SCANCODE_UP, VK_TUP},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, VK_TDOWN},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, VK_TLEFT},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, VK_TRIGHT},
    {SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN, VK_TACTION},
    {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_TACTION},
    {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE, VK_TBACK},
    {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    // The handheld's buttons.
    {SDL_SCANCODE_F1, SDL_SCANCODE_F1, VK_TSOFT1},
    {SDL_SCANCODE_F2, SDL_SCANCODE_F2, VK_TSOFT2},
    {SDL_SCANCODE_F3, SDL_SCANCODE_F3, VK_TTALK},
    {SDL_SCANCODE_F4, SDL_SCANCODE_F4, VK_TEND},
    {SDL_SCANCODE_F6, SDL_SCANCODE_F6, VK_TVOLUMEUP},
    {SDL_SCANCODE_F7, SDL_SCANCODE_F7, VK_TVOLUMEDOWN},
    {SDL_SCANCODE_F11, SDL_SCANCODE_F11, VK_TCAMERA},
    {SDL_SCANCODE_F12, SDL_SCANCODE_F12, VK_TCOMMMANAGER},
    {SDL_SCANCODE_F8, SDL_SCANCODE_F8, VK_TSTAR},
    {SDL_SCANCODE_F9, SDL_SCANCODE_F9, VK_TPOUND},
    {SDL_SCANCODE_F10, SDL_SCANCODE_F10, VK_TRECORD},
    {SDL_SCANCODE_F5, SDL_SCANCODE_F5, VK_THOME},
    // A keyboard's editing keys.
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_END, SDL_SCANCODE_END, VK_END},
};

// Alt with a digit of the top row.
constexpr KeyRun kAltKeys[] = {
    {SDL_SCANCODE_1, SDL_SCANCODE_6, VK_APP1},
};

// The first run that holds the scancode wins, so runs within a table should not overlap.
// SDL_SCANCODE_C lies 2 past the start of the letters and gives 'A' + 2, which is 'C'.
std::uint32_t look_up(const KeyRun* first, const KeyRun* last, int scancode) {
    for (const KeyRun* run = first; run != last; ++run)
        if (scancode >= run->first && scancode <= run->last)
            return run->first_key + static_cast<std::uint32_t>(scancode - run->first);
    return 0;
}

// One range covers all ten digits because SDL places 0 directly after 9.
bool is_top_row_digit(int scancode) {
    return scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0;
}

} // namespace

std::uint32_t handheld_key_for_scancode(int scancode, bool alt_held) {
    // There is no falling back to kKeys: Alt+2 gives VK_APP1 + 1, and Alt+7, outside the run,
    // gives 0 instead of the digit. Other keys ignore Alt, so Alt+A is still 'A'.
    if (alt_held && is_top_row_digit(scancode))
        return look_up(std::begin(kAltKeys), std::end(kAltKeys), scancode);
    return look_up(std::begin(kKeys), std::end(kKeys), scancode);
}

} // namespace device
