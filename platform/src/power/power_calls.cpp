// The display's power escapes, the idle timer and the power status: each asks the device.
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../gdi/gdi_objects.h"
#include "../kernel/clock.h"
#include "power_wire.h"

#include "platform/power.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform::power {
namespace {

namespace wire = platform::wire;

// One request with its reply's reader, or nothing without a device. `read` takes the reply's
// fields; a reply that does not end where it should means the device is not ours.
template <class Read>
bool ask(std::uint16_t type, const std::function<void(wire::Writer&)>& fields, Read read) {
    auto c = platform::device::acquire_connection(false);
    if (!c)
        return false;
    wire::Writer request(type, c->next_request_id());
    if (fields)
        fields(request);
    platform::device::Frame reply = c->request(static_cast<wire::Type>(type), request);
    wire::Reader r = reply.reader();
    read(r);
    if (!r.done())
        platform::device::device_lost(c->root(), "the device sent a malformed reply");
    platform::device::release_connection();
    return true;
}

struct EscapeAnswer {
    int result = 0;
    ULONG state = 0;
};

EscapeAnswer display_escape(std::uint32_t escape, std::uint32_t argument) {
    EscapeAnswer answer;
    ask(
        power_wire::kDisplayEscape, [&](wire::Writer& w) { w.u32(escape).u32(argument); },
        [&](wire::Reader& r) {
            answer.result = int(std::int32_t(r.u32()));
            answer.state = r.u32();
        });
    return answer;
}

// How long a reset keeps the device awake for certain: its idle timer's resolution.
constexpr std::uint64_t kIdleResetSpacingMs = 1000;

bool valid_block(int size, const void* block) {
    return block && size >= int(sizeof(VIDEO_POWER_MANAGEMENT));
}

} // namespace
} // namespace platform::power

using namespace platform;

int ExtEscape(HDC dc, int escape, int input_size, LPCSTR input, int output_size, LPSTR output) {
    if (!gdi::lookup_as<gdi::DeviceContext>(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!input || input_size < int(sizeof(DWORD))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        DWORD asked = 0;
        std::memcpy(&asked, input, sizeof asked);
        if (asked == QUERYESCSUPPORT)
            return 1;
        if (asked != SETPOWERMANAGEMENT && asked != GETPOWERMANAGEMENT)
            return 0;
        return power::display_escape(QUERYESCSUPPORT, asked).result > 0 ? 1 : 0;
    }
    case SETPOWERMANAGEMENT: {
        if (!power::valid_block(input_size, input)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        VIDEO_POWER_MANAGEMENT block;
        std::memcpy(&block, input, sizeof block);
        if (block.Length < sizeof block || block.PowerState < VideoPowerOn ||
            block.PowerState > VideoPowerOff) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        return power::display_escape(SETPOWERMANAGEMENT, block.PowerState).result;
    }
    case GETPOWERMANAGEMENT: {
        if (!power::valid_block(output_size, output)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        power::EscapeAnswer answer = power::display_escape(GETPOWERMANAGEMENT, 0);
        if (answer.result > 0) {
            VIDEO_POWER_MANAGEMENT block{sizeof(VIDEO_POWER_MANAGEMENT), 1, answer.state};
            std::memcpy(output, &block, sizeof block);
        }
        return answer.result;
    }
    default:
        return 0;
    }
}

void SystemIdleTimerReset() {
    // The device's idle timer counts in seconds, so a reset within a second of the last one this
    // process made for the same device changes nothing; skipping it spares a round trip per poll.
    static std::mutex lock;
    static std::string last_root;
    static std::uint64_t last_ms = 0;
    auto c = platform::device::acquire_connection(false);
    if (!c)
        return;
    const std::uint64_t now = platform::now_ms();
    bool due = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (c->root() != last_root || now - last_ms >= power::kIdleResetSpacingMs) {
            last_root = c->root();
            last_ms = now;
            due = true;
        }
    }
    if (due) {
        // Nothing comes back: the program goes on at once, and nothing wakes it for a reply.
        wire::Writer frame(power_wire::kIdleReset, 0);
        c->post(frame);
    }
    platform::device::release_connection();
}

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD size, BOOL update) {
    if (!status || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEM_POWER_STATUS_EX2 full{};
    bool answered = power::ask(power_wire::kPowerStatus, nullptr, [&](wire::Reader& r) {
        full.ACLineStatus = r.u8();
        full.BatteryLifePercent = r.u8();
        full.BatteryFlag = r.u8();
        const bool charging = r.u8() != 0;
        if (charging)
            full.BatteryFlag |= BATTERY_FLAG_CHARGING;
    });
    if (!answered) {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    full.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    full.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    full.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
    full.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    full.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    full.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    full.BatteryChemistry = full.BatteryFlag == BATTERY_FLAG_NO_BATTERY ? BATTERY_CHEMISTRY_UNKNOWN
                                                                        : BATTERY_CHEMISTRY_LION;
    const DWORD filled = size < sizeof full ? size : DWORD(sizeof full);
    std::memcpy(status, &full, filled);
    return filled;
}
