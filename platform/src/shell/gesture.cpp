// The tap-and-hold gesture: the pen held still long enough on a point asks for a context menu.
#include "platform/gesture.h"
#include "../device_settings.h"
#include "../files/device_root.h"
#include "../gdi/display.h"
#include "../kernel/clock.h"
#include "../window/engine.h"
#include "platform/errors.h"

#include <cstdlib>

namespace platform::shell {
namespace {

constexpr std::uint64_t kDefaultHoldMs = 500;
constexpr std::uint64_t kMinHoldMs = 50;
constexpr std::uint64_t kMaxHoldMs = 5000;
// How far the pen may wander, in pixels at 96 dpi, and still count as held.
constexpr int kHoldRadius = 5;

std::uint64_t hold_ms() {
    const DeviceSettings settings = DeviceSettings::read(device_private_dir() + "/settings");
    if (std::optional<std::string> text = settings.value("hold_ms")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text->c_str(), &end, 10);
        if (end && *end == 0 && value >= kMinHoldMs && value <= kMaxHoldMs)
            return value;
    }
    return kDefaultHoldMs;
}

} // namespace
} // namespace platform::shell

using namespace platform;
using namespace platform::window;

DWORD SHRecognizeGesture(PSHRGINFO info) {
    if (!info || info->cbSize < sizeof(SHRGINFO) || !(info->dwFlags & SHRG_RETURNCMD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    POINT down = info->ptDown;
    if (!ClientToScreen(info->hwndClient, &down)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const long radius = long(shell::kHoldRadius) * gdi::display_mode().dpi / 96;
    const std::uint64_t deadline = now_ms() + shell::hold_ms();

    Lock lock(engine_mutex());
    Queue& queue = engine().own_queue();
    for (;;) {
        if (handle_one_sent_locked(lock))
            continue;
        // Moves that stay near the point are the hold itself; whatever else comes first ends it
        // and stays in the queue for the caller's loop.
        while (!queue.input.empty()) {
            const MSG& next = queue.input.front();
            if (next.message != WM_MOUSEMOVE || std::labs(long(next.pt.x) - down.x) > radius ||
                std::labs(long(next.pt.y) - down.y) > radius)
                return 0;
            queue.input.pop_front();
        }
        if (queue.quit)
            return 0;
        if (now_ms() >= deadline)
            return GN_CONTEXTMENU;
        wait_for_change_locked(lock, queue, deadline);
    }
}
