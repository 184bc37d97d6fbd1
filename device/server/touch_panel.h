#pragma once
// The device's touch panel driver: it turns the stylus into raw readings through the panel's own
// calibration ("CalibrationData" under "HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\TOUCH", seeded when
// missing), and, while a program holds its hook ("\Windows\touch.dll" TouchPanelEnable), sends
// that program every sample instead of delivering the stylus. Input a program injects with
// mouse_event goes past the hook. `devicectl touch status` shows the holder and the calibration
// it set last.
#include <cstdint>
#include <functional>
#include <string>

namespace device {

class Server;
class DeviceLog;

// The readings of a point of the panel as it lies unturned, width × height pixels; x and y may
// fall between pixels.
struct RawReading {
    int x, y;
};
RawReading raw_reading(double x, double y, int panel_width, int panel_height);
// The panel's point under a pixel of the screen turned `rotation` degrees clockwise.
void panel_point(int screen_x, int screen_y, int rotation, int panel_width, int panel_height,
                 double& x, double& y);
// "CalibrationData": the readings of the five reference points.
std::string calibration_data_text();

// Delivers stylus input itself (pen down, move, up as window messages).
using PenDelivery = std::function<void(std::uint32_t message, int x, int y)>;

// Before the server runs, after the screen service; `deliver` routes input past the hook, and
// `idle_changed` runs when the last sample the holder had still to take is done.
// The touch panel's devicectl verbs, listed with or without a running device.
void add_touch_verbs();
void add_touch_panel(Server& server, DeviceLog& log, PenDelivery deliver,
                     std::function<void()> idle_changed);
// True when the hook took the stylus input.
bool touch_panel_takes(std::uint32_t message, int x, int y);
// Samples sent to the holder that it has not finished yet.
bool touch_panel_busy();

} // namespace device
