#pragma once
// The device's screen and input: it keeps what programs paint, shows it in a desktop window when
// there is one, routes the stylus to the window under it (or the one holding the capture) and
// keys to the foreground window, turns the screen, and adds devicectl's verbs for all of it:
// tap, press, move, release, key, type, rotate, screenshot and sync.
#include <cstdint>
#include <functional>
#include <memory>

namespace device {

class Server;
class DeviceLog;
class DisplayWindow;

// Before the server runs, after the window service. `display` is the desktop window, or null
// for a headless device.
void add_screen_service(Server& server, DeviceLog& log, std::unique_ptr<DisplayWindow> display);
// Its verbs: the stylus, keys, typing, rotation, screenshots and sync.
void add_screen_verbs();

// Sees every key before the foreground window does; true when it took the key.
using KeyFilter = std::function<bool(std::uint32_t virtual_key, bool down)>;
void set_key_filter(KeyFilter filter);
// A key for the foreground window, past the filter.
void key_to_foreground(std::uint32_t virtual_key, bool down);

} // namespace device
