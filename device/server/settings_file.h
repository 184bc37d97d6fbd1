#pragma once
// The device's own settings in "<root>/.talkmesh/settings", one "key=value" a line:
//   screen=240x320      width x height in pixels
//   depth=32            bits per pixel of the screen: 16 or 32
//   platform=PocketPC   PocketPC2003 (a Pocket PC before Windows Mobile 5), PocketPC (from
//                       Windows Mobile 5 on) or Smartphone
//   oem=Talkmesh Handheld  the maker's text the handheld reports, one line
//   telephony=on        on or off
//   rotation=0          degrees the screen is turned clockwise: 0, 90, 180 or 270 (90 and 270
//                       swap its width and height)
// Other keys (the platform reads "storage_cards", for one) and comments are kept as they are
// when the device writes the file.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct Settings {
    int screen_width = 240;
    int screen_height = 320;
    int depth = 32;
    std::string platform = "PocketPC";
    std::string oem = "Talkmesh Handheld";
    bool telephony = true;
    int rotation = 0;

    // The screen's size in its current orientation.
    int width() const { return rotation % 180 ? screen_height : screen_width; }
    int height() const { return rotation % 180 ? screen_width : screen_height; }
    // Dots per inch: 192 for a screen of 480 pixels or more across its shorter side, else 96.
    int dpi() const { return std::min(screen_width, screen_height) >= 480 ? 192 : 96; }

    bool operator==(const Settings&) const = default;
};

// Value parsers, shared by the file and the command line. False when the text is not a value.
bool parse_screen(std::string_view text, int& width, int& height);
bool parse_depth(std::string_view text, int& depth);
bool parse_platform(std::string_view text, std::string& platform);
// A line of printable text, 1 to 127 bytes.
bool parse_oem(std::string_view text, std::string& oem);
bool parse_switch(std::string_view text, bool& on);
bool parse_rotation(std::string_view text, int& degrees);

// The settings a file's text gives: defaults for missing keys, and for values that do not parse,
// each of which adds a line to `problems`.
Settings settings_from_text(std::string_view text, std::vector<std::string>& problems);

// The file's new text: each of our keys set in place (later repeats dropped), missing ones
// added, every other line left as it was.
std::string settings_text(std::string_view old_text, const Settings& settings);

class SettingsFile {
public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}
    bool exists() const;
    Settings load(std::vector<std::string>& problems) const;
    // Replaces the file at once (a new file renamed over the old).
    bool save(const Settings& settings) const;
    const std::string& path() const { return path_; }

private:
    std::string read_text() const;
    std::string path_;
};

} // namespace device
