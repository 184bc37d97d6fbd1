// "TouchPanelEnable" and "TouchPanelSetCalibration" of "\Windows\touch.dll". The device sends the
// hooking program each raw sample; a driver thread of the program maps it through the calibration
// and calls the callback, then tells the device the sample is done, so a sync waits for what the
// callback injects.
#include "../device_client/async_dispatch.h"
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../library/builtin_libraries.h"
#include "calibration_fit.h"
#include "touch_wire.h"

#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/touch.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::touch {
namespace {

namespace tw = touch_wire;

struct Sample {
    DWORD flags;
    int raw_x, raw_y;
};

// Shared by the reader thread that queues samples, the driver thread that handles them and the
// program's own calls. The lock guards the fields; wake signals that a sample has arrived.
struct Driver {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Sample> samples;
    PFN_TOUCH_PANEL_CALLBACK callback = nullptr;
    std::optional<CalibrationMap> map;
    bool thread_started = false;
    bool connection_kept = false;
};

Driver& driver() {
    static Driver* d = new Driver; // the driver thread may outlive static destruction
    return *d;
}

void post_done() {
    if (auto c = device::current_connection()) {
        wire::Writer w(static_cast<wire::Type>(tw::kTouchDone), 0);
        c->post(w);
    }
}

// Handles samples one at a time in the order they arrived and runs until the process ends.
void driver_loop() {
    Driver& d = driver();
    for (;;) {
        Sample s{};
        PFN_TOUCH_PANEL_CALLBACK callback = nullptr;
        std::optional<CalibrationMap> map;
        {
            std::unique_lock<std::mutex> guard(d.lock);
            d.wake.wait(guard, [&] { return !d.samples.empty(); });
            s = d.samples.front();
            d.samples.pop_front();
            // Callback and map are copied under the lock and used after it is released, so the
            // callback may itself set a new calibration, and a slow one does not hold up
            // on_sample.
            callback = d.callback;
            map = d.map;
        }
        int x = s.raw_x, y = s.raw_y; // uncalibrated until a calibration is set
        // With a calibration the callback gets quarter pixels; without one it gets the raw reading
        // unchanged.
        if (map)
            to_quarter_pixels(*map, s.raw_x, s.raw_y, x, y);
        if (callback)
            callback(s.flags, x, y);
        // Sent even when no callback is set, so a handled sample is always reported back, and only
        // after the callback has returned.
        post_done();
    }
}

void on_sample(device::Frame& frame) {
    wire::Reader r = frame.reader();
    // Braces evaluate their items from left to right, so the reads follow the order of the fields
    // in the frame.
    Sample s{r.u32(), int(r.u32()), int(r.u32())};
    if (!r.done())
        return;
    Driver& d = driver();
    {
        std::lock_guard<std::mutex> guard(d.lock);
        d.samples.push_back(s);
    }
    d.wake.notify_one();
}

BOOL touch_panel_enable(PFN_TOUCH_PANEL_CALLBACK callback) {
    if (!callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The handler is registered before the hook request goes out, so the first sample finds it in
    // place.
    static const bool registered = [] {
        device::register_async_kind(tw::kTouchSample, &on_sample);
        return true;
    }();
    (void)registered;
    auto c = device::acquire_connection();
    if (!c)
        return FALSE;
    Driver& d = driver();
    {
        std::lock_guard<std::mutex> guard(d.lock);
        d.callback = callback;
        // Later calls swap the callback and leave the one thread running; it is detached because
        // its loop has no end.
        if (!d.thread_started) {
            std::thread(driver_loop).detach();
            d.thread_started = true;
        }
    }
    const auto type = static_cast<wire::Type>(tw::kTouchHook);
    wire::Writer request(type, c->next_request_id());
    device::Frame reply = c->request(type, request);
    wire::Reader r = reply.reader();
    const std::uint32_t error = r.u32();
    if (!r.done())
        device::device_lost(c->root(), "the device sent a malformed reply");
    // The hook lasts as long as the process: its connection stays.
    bool keep = false;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        // The first successful hook keeps its hold on the connection, and other calls give theirs
        // back. Enabling twice acquires two holds and releases one, so exactly one remains.
        keep = error == 0 && !d.connection_kept;
        d.connection_kept = d.connection_kept || keep;
    }
    if (!keep)
        device::release_connection();
    if (error != 0) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL touch_panel_set_calibration(INT count, const INT* screen_x, const INT* screen_y,
                                 const INT* raw_x, const INT* raw_y) {
    // Three points are the least that determine the map; the upper limit bounds the frame sent
    // below.
    if (count < 3 || count > int(tw::kMaxCalibrationPoints) || !screen_x || !screen_y || !raw_x ||
        !raw_y) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<CalibrationPair> pairs;
    for (int i = 0; i < count; ++i)
        pairs.push_back({screen_x[i], screen_y[i], raw_x[i], raw_y[i]});
    const std::optional<CalibrationMap> map = fit_calibration(pairs.data(), count);
    // Points whose readings lie on one line are refused here, and the previous calibration stays
    // in force.
    if (!map) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        // The map is replaced as a whole under the lock: a sample is mapped with the old or the
        // new calibration, never with a mix.
        std::lock_guard<std::mutex> guard(driver().lock);
        driver().map = map;
    }
    // The local map is already set, so the call succeeds even without a connection; the device is
    // told when there is one.
    if (auto c = device::acquire_connection(false)) {
        wire::Writer w(static_cast<wire::Type>(tw::kTouchCalibration), 0);
        w.u32(std::uint32_t(count));
        // Negative coordinates travel as their 32-bit two's complement pattern: −1 is sent as
        // 0xFFFFFFFF.
        for (const CalibrationPair& p : pairs)
            w.u32(std::uint32_t(p.screen_x))
                .u32(std::uint32_t(p.screen_y))
                .u32(std::uint32_t(p.raw_x))
                .u32(std::uint32_t(p.raw_y));
        c->post(w);
        device::release_connection();
    }
    return TRUE;
}

template <class F>
FARPROC entry(F* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Initialising this constant registers both exports; the second is attempted only when the first
// succeeds.
[[maybe_unused]] const bool registered =
    library::register_builtin_export(u"touch.dll", "TouchPanelEnable",
                                     entry(&touch_panel_enable)) &&
    library::register_builtin_export(u"touch.dll", "TouchPanelSetCalibration",
                                     entry(&touch_panel_set_calibration));

} // namespace
} // namespace platform::touch

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD, DWORD_PTR) {
    // Relative movements are ignored; only absolute positions are sent on.
    if (!(flags & MOUSEEVENTF_ABSOLUTE))
        return;
    auto c = platform::device::acquire_connection(false);
    if (!c)
        return;
    platform::wire::Writer w(static_cast<platform::wire::Type>(platform::touch_wire::kMouseInput),
                             0);
    // Absolute coordinates run from 0 to 65535, so the low 16 bits are kept: 0x12345 would be sent
    // as 0x2345.
    w.u32(flags).u32(dx & 0xFFFFu).u32(dy & 0xFFFFu);
    c->post(w);
    platform::device::release_connection();
}
