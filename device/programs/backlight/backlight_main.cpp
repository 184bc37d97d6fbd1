// The handheld's backlight settings, "\Windows\backlight.exe".
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/program_entry.h"

// Hands a title, a caption and one sentence to run_window and returns its result.
int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return stand_in::run_window(u"Backlight", u"Backlight", u"The backlight's settings.");
}
