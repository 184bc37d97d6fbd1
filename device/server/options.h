#pragma once
// The device program's command line.
#include "device/server/settings_file.h"

#include <optional>
#include <string>
#include <vector>

namespace device {

struct Options {
    bool stay = false; // run until stopped, never leave when idle
    std::string root;  // empty: $TALKMESH_DEVICE or the default root
    bool help = false;
    // Settings given on the command line; they are kept in the settings file.
    std::optional<std::pair<int, int>> screen;
    std::optional<int> depth;
    std::optional<std::string> platform;
    std::optional<std::string> oem;
    std::optional<bool> telephony;
    // The microphone and speaker: "scripted", "sdl" or "none"; not kept in the settings.
    std::string audio = "scripted";
    // The screen: "window" on the desktop, "headless", or "auto" (a window when a desktop
    // answers through $DISPLAY or $WAYLAND_DISPLAY); not kept in the settings.
    std::string display = "auto";
    // Limits on connections; not kept in the settings.
    std::optional<std::size_t> max_connections;
    std::optional<int> frame_timeout_seconds;
    // The handheld's shell (desktop and title bar) is started with the device; not kept.
    bool shell = true;

    bool changes_settings() const { return screen || depth || platform || oem || telephony; }
    void apply(Settings& settings) const;
};

// Nothing (with `error` set) when the command line is wrong.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

} // namespace device
