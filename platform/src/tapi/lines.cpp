// The line calls: applications, their hidden windows and open lines, and the line events the
// device sends, queued per application and delivered to its callback on its own thread.
#include "../device_client/async_dispatch.h"
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../window/private_class.h"
#include "line_structures.h"
#include "phone_wire.h"

#include "platform/kernel.h"
#include "platform/tapi.h"
#include "platform/window.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace platform::tapi {
namespace {

namespace wire = platform::wire;
using platform::device::Connection;
using platform::device::Frame;

constexpr char16_t kWindowClass[] = u"TalkmeshLineEvents";
constexpr UINT kWakeMessage = WM_USER + 1;
// Call records kept for lineGetCallInfo after their events; the oldest go first.
constexpr std::size_t kMaxCalls = 32;
// Events of a line whose open has not been recorded yet (its reply and first event crossed).
constexpr std::size_t kMaxEarlyEvents = 64;

// One line event waiting for its callback. The line finds the owner and the callback instance,
// while device is the handle passed to the callback.
struct Event {
    HLINE line;
    DWORD device;
    DWORD message;
    DWORD param1, param2, param3;
};

// One initialised application. State's map and the calls in progress share its ownership, so it
// outlives its removal by lineShutdown until the last of them lets go.
struct LineApp {
    HLINEAPP handle = 0;
    HWND window = nullptr;
    LINECALLBACK callback = nullptr;
    DWORD devices = 0;
    std::shared_ptr<Connection> connection;
    std::map<HLINE, DWORD_PTR> lines; // open lines and their callback instance
    std::deque<Event> queue;
    // True from the moment a wake-up is due until the window procedure finds the queue empty, so a
    // burst of events costs one posted message.
    bool wake_posted = false;
};

// What the reader thread and the application's threads share, guarded by lock. The functions
// ending in _locked expect the caller to hold it already. Lines map to an application handle
// rather than to a LineApp, so a lookup after shutdown simply finds nothing.
struct State {
    std::mutex lock;
    std::map<HLINEAPP, std::shared_ptr<LineApp>> apps;
    std::map<HLINE, HLINEAPP> line_owner;
    std::map<HCALL, CallRecord> calls;
    std::deque<HCALL> call_order;
    std::deque<Event> early;
    HLINEAPP next_app = 1;
};

State& state() {
    static State* s = new State; // the reader thread may outlive static destruction
    return *s;
}

std::shared_ptr<LineApp> find_app_locked(State& s, HLINEAPP handle) {
    auto it = s.apps.find(handle);
    return it == s.apps.end() ? nullptr : it->second;
}

void forget_line_locked(State& s, HLINE line) {
    s.line_owner.erase(line);
    // The line's call records go with it, so lineGetCallInfo refuses their handles afterwards.
    // Going on from the iterator that erase returns keeps the loop valid while it removes entries.
    for (auto it = s.calls.begin(); it != s.calls.end();)
        it = it->second.line == line ? s.calls.erase(it) : std::next(it);
}

void remember_call_locked(State& s, HCALL call, CallRecord record) {
    // A later event of a known call replaces its record but keeps its place in the order, so age
    // counts from the first event. When a 33rd handle joins the order, the front one is dropped
    // together with its record.
    auto [it, added] = s.calls.insert_or_assign(call, std::move(record));
    if (!added)
        return;
    s.call_order.push_back(call);
    while (s.call_order.size() > kMaxCalls) {
        s.calls.erase(s.call_order.front());
        s.call_order.pop_front();
    }
}

// Queues an event for the application that owns its line; the caller posts the wake-up.
HWND queue_locked(State& s, const Event& event) {
    auto owner = s.line_owner.find(event.line);
    if (owner == s.line_owner.end())
        return nullptr;
    std::shared_ptr<LineApp> app = find_app_locked(s, owner->second);
    if (!app)
        return nullptr;
    // The event is queued even when no window is returned: null here can also mean that a wake-up
    // is already on its way and will reach this event too.
    app->queue.push_back(event);
    if (app->wake_posted)
        return nullptr;
    app->wake_posted = true;
    return app->window;
}

// On the connection's reader thread.
void on_line_event(Frame& frame) {
    // The reads must follow the field order of the line event in phone_wire.h. The call handle
    // sits between the message and the parameters, and the caller information follows them.
    wire::Reader r = frame.reader();
    Event event{};
    event.line = r.u32();
    event.message = r.u32();
    const HCALL call = r.u32();
    event.param1 = r.u32();
    event.param2 = r.u32();
    event.param3 = r.u32();
    CallRecord record;
    record.line = event.line;
    record.call_id = call;
    record.origin = r.u32();
    record.caller_flags = r.u32();
    record.number = r.text16(phone_wire::kMaxNumber);
    record.states = r.u32();
    if (!r.done())
        return; // a malformed event is dropped, not delivered half-read
    // Call events hand the callback the call handle; line messages carry call 0 and hand it the
    // line handle instead.
    event.device = call ? call : event.line;
    State& s = state();
    HWND wake = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // The record is stored before the event is queued and under the same lock, so a callback
        // that asks lineGetCallInfo about this call finds the data that came with the event.
        if (call)
            remember_call_locked(s, call, std::move(record));
        if (s.line_owner.count(event.line)) {
            wake = queue_locked(s, event);
        } else {
            // The line has no owner here, so the event waits for lineOpen to claim it. Events for
            // a line that has been closed land here as well, and the limit keeps them from piling
            // up: the 65th pushes out the oldest.
            s.early.push_back(event);
            if (s.early.size() > kMaxEarlyEvents)
                s.early.pop_front();
        }
    }
    // Posted after the lock is released, since the window procedure takes the same lock as soon as
    // it runs.
    if (wake)
        PostMessageW(wake, kWakeMessage, 0, 0);
}

// Runs the queued callbacks of the window's application, one at a time and without the lock, so
// a callback may close lines or shut the application down.
LRESULT line_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kWakeMessage)
        return DefWindowProcW(window, message, wparam, lparam);
    State& s = state();
    // The window stores the handle and not a pointer, so a wake-up that arrives after lineShutdown
    // looks up a missing application and returns.
    const HLINEAPP handle = HLINEAPP(GetWindowLongW(window, GWL_USERDATA));
    for (;;) {
        LINECALLBACK callback = nullptr;
        Event event{};
        DWORD_PTR instance = 0;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            // Looked up again in each round because the previous callback may have shut the
            // application down.
            std::shared_ptr<LineApp> app = find_app_locked(s, handle);
            if (!app)
                return 0;
            if (app->queue.empty()) {
                // Cleared under the same lock as the check for an empty queue. An event added
                // afterwards sees false and posts a new wake-up; clearing it later could leave
                // that event queued with nobody to fetch it.
                app->wake_posted = false;
                return 0;
            }
            event = app->queue.front();
            app->queue.pop_front();
            auto line = app->lines.find(event.line);
            if (line == app->lines.end())
                continue; // closed since the event came
            callback = app->callback;
            instance = line->second;
        }
        // Uses copies taken under the lock. The callback can therefore call back into these
        // functions, which lock the same non-recursive mutex.
        callback(event.device, event.message, instance, event.param1, event.param2, event.param3);
    }
}

bool register_window_class() {
    // The class is registered once per process, and the outcome of that one attempt is what later
    // calls get.
    static const bool registered =
        platform::window::register_private_class(kWindowClass, &line_window_procedure);
    return registered;
}

void listen_for_events() {
    // The static initialiser runs once even when several threads initialise together, so the
    // handler is registered a single time.
    static const bool registered = [] {
        platform::device::register_async_kind(phone_wire::kLineEvent, &on_line_event);
        return true;
    }();
    (void)registered;
}

// Callers rely on this not returning: they go on to use the values they read without another
// check.
[[noreturn]] void malformed(const Connection& c) {
    platform::device::device_lost(c.root(), "the device sent a malformed reply");
}

wire::Type request_type(std::uint16_t type) {
    return static_cast<wire::Type>(type);
}

// Waits for the device's reply, so callers release the state lock first. Holding it would block
// the reader thread in on_line_event for as long as the request takes.
LONG send_close(Connection& c, HLINE line) {
    wire::Writer request(request_type(phone_wire::kLineClose), c.next_request_id());
    request.u32(line);
    Frame reply = c.request(request_type(phone_wire::kLineClose), request);
    wire::Reader r = reply.reader();
    LONG result = LONG(r.u32());
    if (!r.done())
        malformed(c);
    return result;
}

void end_window(HWND window) {
    if (!window)
        return;
    // Only its own thread may destroy the window; elsewhere it is asked to close.
    if (!DestroyWindow(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
}

bool version_supported(DWORD version) {
    // Both ends count as supported. The major version is in the high word and the minor in the low
    // word, so a plain comparison orders them: 1.4 up to 2.2.
    return version >= phone_wire::kLowestVersion && version <= phone_wire::kHighestVersion;
}

// The application and a checked device id; the error otherwise.
LONG app_and_device(HLINEAPP handle, DWORD device_id, std::shared_ptr<LineApp>& app) {
    // The shared pointer handed out keeps the application object alive after the lock is released,
    // but not its registration; lineOpen therefore checks that again after its request.
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    app = find_app_locked(s, handle);
    if (!app)
        return LINEERR_INVALAPPHANDLE;
    // Device ids start at zero, so with one line device id 0 passes and 1 is refused.
    if (device_id >= app->devices)
        return LINEERR_BADDEVICEID;
    return 0;
}

} // namespace
} // namespace platform::tapi

using namespace platform::tapi;

LONG lineInitializeEx(LPHLINEAPP app, HINSTANCE, LINECALLBACK callback, LPCWSTR,
                      LPDWORD num_devices, LPDWORD api_version, LPLINEINITIALIZEEXPARAMS params) {
    if (!app || !num_devices || !api_version)
        return LINEERR_INVALPOINTER;
    *app = 0;
    *num_devices = 0;
    // The parameters are optional. When given, they must ask for the hidden window, the one way of
    // notification offered here.
    if (params) {
        if (params->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS)) {
            params->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
            return LINEERR_STRUCTURETOOSMALL;
        }
        params->dwNeededSize = params->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
        if (params->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW)
            return LINEERR_INVALPARAM;
    }
    if (!callback)
        return LINEERR_INVALPOINTER;
    // The version goes both ways: the caller's value must reach the lowest supported one and is
    // then replaced by the highest. A caller passing 0x00010004 gets 0x00020002 back.
    if (*api_version < phone_wire::kLowestVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *api_version = phone_wire::kHighestVersion;
    if (!register_window_class())
        return LINEERR_RESOURCEUNAVAIL;
    // Done before the request, so the handler is in place by the time a line can be opened and
    // send events.
    listen_for_events();

    // A device without telephony, or no device, is not reported: the line simply is not there.
    auto c = platform::device::acquire_connection(false);
    if (!c)
        return LINEERR_NODRIVER;
    wire::Writer request(request_type(phone_wire::kLineInitialize), c->next_request_id());
    Frame reply = c->request(request_type(phone_wire::kLineInitialize), request);
    wire::Reader r = reply.reader();
    const LONG result = LONG(r.u32());
    const DWORD devices = r.u32();
    if (!r.done())
        malformed(*c);
    // The connection acquired above belongs to the application once it is made and is given back
    // by lineShutdown. The failure paths from here on have to release it themselves.
    if (result != 0) {
        platform::device::release_connection();
        return result;
    }
    // A message-only window, never shown. It belongs to the calling thread, so callbacks run
    // there, and only while that thread dispatches its messages.
    HWND window = CreateWindowExW(0, kWindowClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    if (!window) {
        platform::device::release_connection();
        return LINEERR_RESOURCEUNAVAIL;
    }
    auto made = std::make_shared<LineApp>();
    made->window = window;
    made->callback = callback;
    made->devices = devices;
    made->connection = std::move(c);
    State& s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Finds a handle that is free, not zero and below 0x80000000. After 0x7FFFFFFF has been
        // given out the counter stands at 0x80000000, and the next search starts again from 1,
        // passing handles still in use.
        while (s.apps.count(s.next_app) || s.next_app == 0 || s.next_app >= 0x80000000u)
            s.next_app = s.next_app >= 0x7FFFFFFFu ? 1 : s.next_app + 1;
        made->handle = s.next_app++;
        s.apps[made->handle] = made;
    }
    // Set before the caller learns the handle, so the window knows its application before a line
    // can be opened and a wake-up posted.
    SetWindowLongW(window, GWL_USERDATA, LONG_PTR(made->handle));
    *app = made->handle;
    *num_devices = devices;
    return 0;
}

LONG lineShutdown(HLINEAPP handle) {
    State& s = state();
    std::shared_ptr<LineApp> app;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        app = find_app_locked(s, handle);
        if (!app)
            return LINEERR_INVALAPPHANDLE;
        // Removing the application first makes a second lineShutdown fail with an invalid handle,
        // stops the window procedure at its next round and lets a lineOpen still in progress
        // notice the shutdown.
        s.apps.erase(handle);
        for (const auto& [line, instance] : app->lines)
            forget_line_locked(s, line);
    }
    // The list can be walked without the lock: with the application and its line owners gone from
    // the state, lineOpen and lineClose no longer reach it to change it. The results are ignored
    // because the application is gone either way.
    for (const auto& [line, instance] : app->lines)
        send_close(*app->connection, line);
    end_window(app->window);
    app->connection.reset();
    // Matches the acquire in lineInitializeEx that the application held since then.
    platform::device::release_connection();
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP handle, DWORD device_id, DWORD low_version,
                             DWORD high_version, LPDWORD api_version,
                             LPLINEEXTENSIONID extension_id) {
    std::shared_ptr<LineApp> app;
    if (LONG error = app_and_device(handle, device_id, app))
        return error;
    if (!api_version || !extension_id)
        return LINEERR_INVALPOINTER;
    *extension_id = LINEEXTENSIONID{};
    // The two ranges must overlap, and the answer is the lower of their upper ends. A caller
    // offering 0x00010003 to 0x00020000 gets 0x00020000; one offering 0x00010004 to 0x00030000
    // gets 0x00020002.
    if (low_version > high_version || high_version < phone_wire::kLowestVersion ||
        low_version > phone_wire::kHighestVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *api_version =
        high_version < phone_wire::kHighestVersion ? high_version : phone_wire::kHighestVersion;
    return 0;
}

LONG lineGetDevCaps(HLINEAPP handle, DWORD device_id, DWORD api_version, DWORD ext_version,
                    LPLINEDEVCAPS caps) {
    std::shared_ptr<LineApp> app;
    if (LONG error = app_and_device(handle, device_id, app))
        return error;
    if (!version_supported(api_version))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (ext_version != 0)
        return LINEERR_INCOMPATIBLEEXTVERSION;
    if (!caps)
        return LINEERR_INVALPOINTER;
    // Answered from constants and the device id, without a request to the device.
    return fill_dev_caps(*caps, device_id);
}

LONG lineOpen(HLINEAPP handle, DWORD device_id, LPHLINE line, DWORD api_version, DWORD ext_version,
              DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes,
              const LINECALLPARAMS* call_params) {
    std::shared_ptr<LineApp> app;
    if (LONG error = app_and_device(handle, device_id, app))
        return error;
    if (!line)
        return LINEERR_INVALPOINTER;
    *line = 0;
    if (!version_supported(api_version))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (ext_version != 0)
        return LINEERR_INCOMPATIBLEEXTVERSION;
    if (call_params)
        return LINEERR_INVALCALLPARAMS;
    // The privilege must be exactly one of the three values; a combination such as monitor with
    // owner is refused.
    if (privileges != LINECALLPRIVILEGE_NONE && privileges != LINECALLPRIVILEGE_MONITOR &&
        privileges != LINECALLPRIVILEGE_OWNER)
        return LINEERR_INVALPRIVSELECT;
    // An owner has to name interactive voice and nothing else. For the other privileges the media
    // modes are passed on to the device unchecked.
    if ((privileges & LINECALLPRIVILEGE_OWNER) &&
        (media_modes == 0 || (media_modes & ~DWORD(LINEMEDIAMODE_INTERACTIVEVOICE))))
        return LINEERR_INVALMEDIAMODE;

    Connection& c = *app->connection;
    wire::Writer request(request_type(phone_wire::kLineOpen), c.next_request_id());
    request.u32(device_id).u32(privileges).u32(media_modes);
    Frame reply = c.request(request_type(phone_wire::kLineOpen), request);
    wire::Reader r = reply.reader();
    const LONG result = LONG(r.u32());
    const HLINE opened = r.u32();
    if (!r.done())
        malformed(c);
    if (result != 0)
        return result;

    State& s = state();
    HWND wake = nullptr;
    bool still_initialised = false;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // The lock was free during the request, so the application may have been shut down
        // meanwhile. Comparing the object and not just the handle also rejects a new application
        // that was given the same number.
        if (find_app_locked(s, handle) == app) {
            still_initialised = true;
            // The line and its owner must be recorded before the early events are replayed,
            // because queue_locked finds the application through line_owner.
            app->lines[opened] = callback_instance;
            s.line_owner[opened] = handle;
            std::deque<Event> early;
            // Swapping empties the shared queue, and events of other lines are put back in their
            // old order. Those of this line move to the application's queue in the order they
            // came.
            early.swap(s.early);
            for (const Event& e : early) {
                if (e.line != opened) {
                    s.early.push_back(e);
                } else if (HWND w = queue_locked(s, e)) {
                    wake = w;
                }
            }
        }
    }
    if (!still_initialised) {
        // Shut down while the line opened.
        send_close(c, opened);
        return LINEERR_INVALAPPHANDLE;
    }
    if (wake)
        PostMessageW(wake, kWakeMessage, 0, 0);
    *line = opened;
    return 0;
}

LONG lineClose(HLINE line) {
    State& s = state();
    std::shared_ptr<LineApp> app;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto owner = s.line_owner.find(line);
        if (owner == s.line_owner.end())
            return LINEERR_INVALLINEHANDLE;
        app = find_app_locked(s, owner->second);
        // Events of this line that are already queued stay there; the window procedure drops them
        // because it no longer finds the line.
        if (app)
            app->lines.erase(line);
        forget_line_locked(s, line);
    }
    if (!app)
        return LINEERR_INVALLINEHANDLE;
    // The line is forgotten locally before the device is asked, so its handle is invalid from then
    // on even if the device answers with an error.
    return send_close(*app->connection, line);
}

LONG lineGetCallInfo(HCALL call, LPLINECALLINFO info) {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.calls.find(call);
    if (call == 0 || it == s.calls.end())
        return LINEERR_INVALCALLHANDLE;
    if (!info)
        return LINEERR_INVALPOINTER;
    // Filled while the lock is held, since the reader thread may replace or drop the record at any
    // moment.
    return fill_call_info(*info, it->second);
}
