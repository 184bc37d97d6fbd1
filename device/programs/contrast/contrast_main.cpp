// The handheld's contrast settings, "\Windows\contrast.exe".
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/program_entry.h"

// Shows one window with a fixed title and text, and returns run_window's result.
int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return stand_in::run_window(u"Contrast", u"Contrast", u"The screen's contrast settings.");
}
