// The handheld's backlight settings, "\Windows\backlight.exe".
#include "device/programs/stand_in/stand_in_window.h"

int main() {
    return stand_in::run_window(u"Backlight", u"Backlight", u"The backlight's settings.");
}
