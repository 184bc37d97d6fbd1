#pragma once
// The system actions a voice command can perform: control-panel applets chosen by device model,
// the Today screen, the display's power, screen rotation and closing the active task.
#include "platform/display_settings.h"
#include "platform/window_types.h"

#include <cstdint>
#include <string>

namespace ui {
class Form;
}

// The device model code of a maker's text (upper-cased first): 1-5 iPAQ models, 6-7 Jornada,
// 8-9 Pocket PC J670/J710, 10 LOOX, 11 PW10, 12 Toshiba e310; 0 for any other device.
std::int32_t device_model_of(std::u16string oem_text);
// This device's model, read once from its maker's text.
std::int32_t device_model();

// Starts "\Windows\ctlpnl.exe" with "<applet>,<a>,<b>"; false when it did not start.
bool run_control_panel(const std::u16string& applet, std::int32_t a, std::int32_t b);
void open_back_light_settings(std::int32_t model);
void open_power_settings(std::int32_t model);

// Brings the Today screen (the shell's desktop window) to the front.
void show_today();
// Switches the display off when it is on and on when it is off, watching the form meanwhile.
void toggle_display(ui::Form* form);

// The orientation after a "rotate screen": portrait turns a quarter, a quarter turn (either way)
// goes back to portrait, upside down stays.
DWORD next_orientation(DWORD orientation);
// Rotates through the given ChangeDisplaySettingsEx; false when the orientation could not be
// read or set.
bool rotate_screen(CHANGEDISPLAYSETTINGSEX change_display_settings);
// Rotates through the system library's ChangeDisplaySettingsEx; false when the device lacks it.
bool rotate_screen();

// Minimises the shell's own window, asks any other program's window to close; nothing for no
// window, the Today screen or a hidden window.
void close_active_task(HWND window);
