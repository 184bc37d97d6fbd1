/*
 * Holds the simulated power state of the device in one process-wide record. Programs read the
 * battery and external power and switch the display through request handlers, while the power
 * command sets the supply, the battery and whether display switching is supported. Nothing is
 * pushed to programs: a change made by the command shows in the reply to their next request. Other
 * device code asks whether the display is dark and uses a version number to notice that it went on
 * or off.
 */
#include "device/server/power_service.h"

#include "device/server/control_verbs.h"
#include "device/server/device_log.h"
#include "device/server/server.h"

#include "platform/power.h"
#include "platform/src/power/power_wire.h"

#include <charconv>
#include <string>
#include <vector>

namespace device {
namespace {

namespace wire = platform::wire;
namespace power_wire = platform::power_wire;

struct PowerState {
    std::uint8_t ac = AC_LINE_ONLINE;
    std::uint8_t battery = 100; // percent, or BATTERY_PERCENTAGE_UNKNOWN
    // When false, the display request answers 0 to every escape and leaves the display as it is.
    bool escapes = true;
    std::uint32_t display = VideoPowerOn;
    // Counts changes between lit and dark only, not each change of `display`.
    std::uint64_t display_version = 0;
    std::uint64_t idle_resets = 0;
    // Null until `add_power_service` runs, so it is tested before use.
    DeviceLog* log = nullptr;
};

PowerState g_power;

std::uint8_t battery_flag(std::uint8_t percent) {
    // Tested first because the marker for unknown, 255, is above both limits and would count as
    // high. The limits are inclusive: 5 is critical, 6 and 33 are low, 34 is high.
    if (percent == BATTERY_PERCENTAGE_UNKNOWN)
        return BATTERY_FLAG_UNKNOWN;
    if (percent <= 5)
        return BATTERY_FLAG_CRITICAL;
    if (percent <= 33)
        return BATTERY_FLAG_LOW;
    return BATTERY_FLAG_HIGH;
}

bool answer_status(const std::string&, wire::Reader& request, wire::Writer& reply, int&) {
    if (!request.done())
        return false;
    // An unknown battery is never charging, since its marker is not below 100.
    const bool charging = g_power.ac == AC_LINE_ONLINE && g_power.battery < 100;
    reply.u8(g_power.ac).u8(g_power.battery).u8(battery_flag(g_power.battery));
    reply.u8(charging ? 1 : 0);
    return true;
}

bool answer_escape(const std::string& program, wire::Reader& request, wire::Writer& reply, int&) {
    const std::uint32_t escape = request.u32();
    const std::uint32_t argument = request.u32();
    if (!request.done())
        return false;
    // 1 means supported, and it stays the answer for a query, a get and a valid set. It becomes -1
    // for a display state out of range and 0 for an unknown escape.
    std::int32_t result = g_power.escapes ? 1 : 0;
    if (escape == SETPOWERMANAGEMENT && g_power.escapes) {
        if (argument < VideoPowerOn || argument > VideoPowerOff) {
            result = -1;
        } else if (argument != g_power.display) {
            const bool was_dark = g_power.display != VideoPowerOn;
            g_power.display = argument;
            // Going from VideoPowerOn to VideoPowerOff raises the version and is logged. Going
            // from one dark state to another only stores the new state, since the screen looks the
            // same.
            if (was_dark != (argument != VideoPowerOn)) {
                ++g_power.display_version;
                if (g_power.log)
                    g_power.log->line(program + " switches the display " +
                                      (was_dark ? "on" : "off"));
            }
        }
    } else if (escape != SETPOWERMANAGEMENT && escape != GETPOWERMANAGEMENT &&
               escape != QUERYESCSUPPORT) {
        result = 0;
    }
    // The display state is sent with every result, so a refused set still tells the program the
    // current one.
    reply.u32(std::uint32_t(result)).u32(g_power.display);
    return true;
}

// Posted by the program, which waits for no reply.
bool take_idle_reset(PeerId, const wire::Header&, wire::Reader& request) {
    if (!request.done())
        return false;
    // The resets are only counted; the status text shows the total.
    ++g_power.idle_resets;
    return true;
}

std::string ac_text(std::uint8_t ac) {
    switch (ac) {
    case AC_LINE_OFFLINE:
        return "offline";
    case AC_LINE_ONLINE:
        return "online";
    default:
        return "unknown";
    }
}

std::string status_text() {
    std::string out = "ac: " + ac_text(g_power.ac) + "\n";
    out += "battery: " +
           (g_power.battery == BATTERY_PERCENTAGE_UNKNOWN ? std::string("unknown")
                                                          : std::to_string(g_power.battery)) +
           "\n";
    out += std::string("display: ") + (g_power.display == VideoPowerOn ? "on" : "off") + "\n";
    out += std::string("display escape: ") + (g_power.escapes ? "on" : "off") + "\n";
    out += "idle resets: " + std::to_string(g_power.idle_resets) + "\n";
    return out;
}

constexpr const char* kPowerUsage =
    "power takes: ac on|off|unknown | battery PERCENT|unknown | display-escape on|off | status\n";

int verb_power(Server&, const std::vector<std::string>& args, std::string& out) {
    const std::string what = args.size() >= 2 ? args[1] : "";
    if (what == "status" && args.size() == 2) {
        out = status_text();
        return 0;
    }
    // Each setting takes exactly one value. "status" with an extra argument passes this check but
    // matches no setting below, so it gets the usage text.
    if (args.size() != 3) {
        out = kPowerUsage;
        return 2;
    }
    const std::string& value = args[2];
    if (what == "ac") {
        if (value == "on")
            g_power.ac = AC_LINE_ONLINE;
        else if (value == "off")
            g_power.ac = AC_LINE_OFFLINE;
        else if (value == "unknown")
            g_power.ac = AC_LINE_UNKNOWN;
        else {
            out = "power ac takes on, off or unknown, not \"" + value + "\"\n";
            return 2;
        }
    } else if (what == "battery") {
        int percent = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
        // Tested before the parse result, because "unknown" is no number and its parse has failed.
        // Otherwise the whole text must be used: "50%" stops at the sign and is refused, and "-5"
        // parses but is out of range. A refused value leaves the battery unchanged.
        if (value == "unknown") {
            g_power.battery = BATTERY_PERCENTAGE_UNKNOWN;
        } else if (error != std::errc() || end != value.data() + value.size() || percent < 0 ||
                   percent > 100) {
            out = "power battery takes a percentage from 0 to 100 or unknown, not \"" + value +
                  "\"\n";
            return 2;
        } else {
            g_power.battery = std::uint8_t(percent);
        }
    } else if (what == "display-escape") {
        if (value != "on" && value != "off") {
            out = "power display-escape takes on or off, not \"" + value + "\"\n";
            return 2;
        }
        // Switching support off does not light a dark display; it only stops programs from
        // changing it.
        g_power.escapes = value == "on";
    } else {
        out = kPowerUsage;
        return 2;
    }
    // A successful setting answers with the whole state, the same text as "status".
    out = status_text();
    return 0;
}

} // namespace

void add_power_service(Server& server, DeviceLog& log) {
    // Only the address is kept, so the log must outlive the handlers that write to it.
    g_power.log = &log;
    server.add_request_handler(power_wire::kPowerStatus, &answer_status);
    server.add_request_handler(power_wire::kDisplayEscape, &answer_escape);
    server.add_peer_frame_handler(power_wire::kIdleReset, &take_idle_reset);
}

void add_power_verbs() {
    add_control_verb(
        {"power", "ac on|off|unknown | battery PERCENT | display-escape on|off | status",
         "the external power, the battery, the display's power and the idle timer", verb_power});
}

bool display_dark() {
    // Every state other than VideoPowerOn counts as dark.
    return g_power.display != VideoPowerOn;
}

std::uint64_t display_version() {
    // Compare it with a value read earlier: from 4 to 6 means the display went dark and came back,
    // or the reverse, which `display_dark` alone would not show.
    return g_power.display_version;
}

} // namespace device
