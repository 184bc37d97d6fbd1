/*
 * Turns the command line into an Options value and lays the settings given there over those
 * already loaded. Arguments are read from left to right, and the first wrong one ends the parse
 * with an error text and no options at all. An option given twice keeps its last value. Settings
 * that are stored remain empty optionals until given, which is how apply() knows what to leave
 * alone.
 */
#include "device/server/options.h"

#include <cerrno>
#include <cstdlib>

namespace device {

// Limits, defaults and accepted words are written out here as plain text, so changing one in the
// code means changing it here too.
const char* const kUsage =
    "usage: talkmesh-device [--stay] [--root FOLDER] [--screen WIDTHxHEIGHT] [--depth 16|32]\n"
    "                       [--platform PocketPC2003|PocketPC|Smartphone] [--oem TEXT]\n"
    "                       [--telephony on|off]\n"
    "                       [--audio scripted|sdl|none] [--display auto|window|headless]\n"
    "                       [--shell on|off] [--max-connections N] [--frame-timeout SECONDS]\n"
    "Plays the handheld for the programs of one device root. Settings given here are kept in\n"
    "<root>/.talkmesh/settings. Without --stay the device leaves after a long idle time.\n"
    "--audio: a scripted microphone and speaker (the default, driven by devicectl mic and\n"
    "speaker), this machine's own sound through SDL, or none at all.\n"
    "--display: the screen in a window on this desktop, or headless (driven by devicectl tap,\n"
    "key, screenshot, ...); auto opens a window when there is a desktop.\n"
    "--shell: starts the handheld's shell (its desktop and title bar) with the device, the\n"
    "default; off leaves the screen to the programs alone.\n"
    "--max-connections: programs and devicectl served at once (default 512); more are told the\n"
    "device is busy. --frame-timeout: a connection that does not greet the device within this\n"
    "many seconds, or stops this long in the middle of a request, is closed (default 10).\n";

// Overwrites only what was given: with --depth 32 alone, the screen size, platform, OEM text and
// telephony keep their loaded values.
void Options::apply(Settings& settings) const {
    if (screen) {
        settings.screen_width = screen->first;
        settings.screen_height = screen->second;
    }
    if (depth)
        settings.depth = *depth;
    if (platform)
        settings.platform = *platform;
    if (oem)
        settings.oem = *oem;
    // Tests whether the option was given, not its value, so --telephony off is applied as well.
    if (telephony)
        settings.telephony = *telephony;
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value, whatever it looks like, and moves `i` past it so
        // the loop does not read it as an option: "--root --stay" names a folder "--stay". On null
        // the error is already set and the caller only has to return.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--stay") {
            options.stay = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a wrong argument later on the line still gives an
            // error instead of the help.
            options.help = true;
        } else if (a == "--root") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            // An empty root in Options means that none was given, so an empty value is refused
            // here rather than taken for the default.
            if (v->empty()) {
                error = "--root needs a folder";
                return std::nullopt;
            }
            options.root = *v;
        } else if (a == "--screen") {
            const std::string* v = value();
            int w = 0, h = 0;
            if (!v)
                return std::nullopt;
            // The parsers write to locals, and the optional is filled only after they succeed, so
            // it never holds a half-read value.
            if (!parse_screen(*v, w, h)) {
                error = "--screen takes WIDTHxHEIGHT, each 64 to 2048, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.screen = {w, h};
        } else if (a == "--depth") {
            const std::string* v = value();
            int d = 0;
            if (!v)
                return std::nullopt;
            if (!parse_depth(*v, d)) {
                error = "--depth takes 16 or 32, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.depth = d;
        } else if (a == "--platform") {
            const std::string* v = value();
            std::string p;
            if (!v)
                return std::nullopt;
            if (!parse_platform(*v, p)) {
                error = "--platform takes PocketPC2003, PocketPC or Smartphone, not \"" + *v + "\"";
                return std::nullopt;
            }
            // Stores what parse_platform() wrote to `p`, not the argument's own text; --oem does
            // the same with `text`.
            options.platform = p;
        } else if (a == "--oem") {
            const std::string* v = value();
            std::string text;
            if (!v)
                return std::nullopt;
            if (!parse_oem(*v, text)) {
                // Unlike the other messages this one does not repeat the value, which may hold
                // line breaks or unprintable characters.
                error = "--oem takes one line of printable text, at most 127 bytes";
                return std::nullopt;
            }
            options.oem = text;
        } else if (a == "--telephony") {
            const std::string* v = value();
            bool on = false;
            if (!v)
                return std::nullopt;
            if (!parse_switch(*v, on)) {
                error = "--telephony takes on or off, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.telephony = on;
        } else if (a == "--audio") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            // main() does not check the result of parse_audio_mode(), so a word added here must be
            // known there too.
            if (*v != "scripted" && *v != "sdl" && *v != "none") {
                error = "--audio takes scripted, sdl or none, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.audio = *v;
        } else if (a == "--shell") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            // Written straight into the options, as this one is a plain bool with a default; on
            // failure the whole Options value is dropped anyway.
            if (!parse_switch(*v, options.shell)) {
                error = "--shell takes on or off, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--display") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            // open_display() compares only with "headless" and "auto" and treats the rest as
            // "window", so unknown words have to be stopped here.
            if (*v != "auto" && *v != "window" && *v != "headless") {
                error = "--display takes auto, window or headless, not \"" + *v + "\"";
                return std::nullopt;
            }
            options.display = *v;
        } else if (a == "--max-connections" || a == "--frame-timeout") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            // Both options share the number parsing and differ only in the upper bound and the
            // field they fill.
            const bool connections = a == "--max-connections";
            const long most = connections ? 100000 : 3600;
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old value
            // would make a good number look wrong.
            errno = 0;
            const long n = std::strtol(v->c_str(), &end, 10);
            // Each test catches a different input: "12x" leaves `end` at the x, a number too big
            // for long sets errno, and 0 or -5 falls below 1. For --frame-timeout 3600 passes and
            // 3601 does not.
            if (v->empty() || *end != '\0' || errno != 0 || n < 1 || n > most) {
                error = a + " takes a number from 1 to " + std::to_string(most) + ", not \"" + *v +
                        "\"";
                return std::nullopt;
            }
            // The range check above makes both conversions exact: the number is positive and at
            // most 100000.
            if (connections)
                options.max_connections = std::size_t(n);
            else
                options.frame_timeout_seconds = int(n);
        } else {
            // Stray words end here, and so does the form "--depth=16", since names are compared
            // whole and values come only from the next argument.
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    return options;
}

} // namespace device
