// The window server of a process that uses a device: its top-level windows, the z-order and the
// foreground live in the device, and messages to other processes' windows travel through it.
//
// The connection's reader thread takes what the device sends of its own accord and hands it to
// the window's thread as queued work; a thread serves messages sent from other processes only
// inside its retrieval calls and while it waits in a send of its own.
#include "device_window_server.h"
#include "../device_client/async_dispatch.h"
#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/kernel.h"
#include "platform/window_test_hooks.h"
#include "window_wire.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace platform::window {
namespace {

namespace ww = platform::window_wire;
using device::Connection;
using device::Frame;

// A test's call once the device has taken the hello.
std::atomic<void (*)()> g_after_hello{nullptr};

std::uint32_t wire_handle(HWND hwnd) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
}

HWND handle_of(std::uint32_t value) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

ww::WireInfo to_wire(const TopLevelInfo& info) {
    ww::WireInfo w;
    w.class_name = info.class_name.substr(0, ww::kMaxClassName);
    w.text = info.text.substr(0, ww::kMaxTitle);
    w.owner = wire_handle(info.owner);
    w.left = info.rect.left;
    w.top = info.rect.top;
    w.right = info.rect.right;
    w.bottom = info.rect.bottom;
    w.visible = info.visible;
    w.enabled = info.enabled;
    w.minimized = info.minimized;
    w.thread = info.thread_id;
    w.ex_style = info.ex_style;
    return w;
}

// A send of this process to another one's window, waiting for its answer.
struct Call {
    bool done = false;
    bool handled = false;
    LRESULT result = 0;
};

// The answer to a send from another process: given once, when the message ran or when it can no
// longer run (the window's thread ended with the message still queued).
class Answer {
public:
    Answer(std::shared_ptr<Connection> connection, std::uint32_t delivery)
        : connection_(std::move(connection)), delivery_(delivery) {}
    ~Answer() { give(false, 0); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    void give(bool handled, LRESULT result) {
        if (given_)
            return;
        given_ = true;
        wire::Writer reply(ww::kMessageReply, 0);
        reply.u32(delivery_).u8(handled ? 1 : 0).u64(static_cast<std::uint64_t>(result));
        connection_->post(reply);
    }

private:
    std::shared_ptr<Connection> connection_;
    std::uint32_t delivery_;
    bool given_ = false;
};

// Input events a process may have waiting for its threads (stylus moves count once while they
// wait): more than a person gives in minutes.
constexpr std::size_t kMaxQueuedInput = 4096;

class DeviceWindowServer final : public WindowServer {
public:
    explicit DeviceWindowServer(std::shared_ptr<Connection> connection)
        : connection_(std::move(connection)) {}

    // The device's answer to the hello; no window of this process exists before it is set.
    void set_space(std::uint32_t space) { space_ = space; }

    bool add_top_level(HWND window, const TopLevelInfo& info) override {
        wire::Writer w(ww::kWindowAdd, connection_->next_request_id());
        w.u32(wire_handle(window));
        ww::write_info(w, to_wire(info));
        Frame reply = request(ww::kWindowAdd, w);
        wire::Reader r = reply.reader();
        const bool added = r.u8() != 0;
        if (!r.done())
            malformed();
        return added;
    }
    void update_top_level(HWND window, const TopLevelInfo& info) override {
        post_info(ww::kWindowUpdate, window, info);
    }
    void remove_top_level(HWND window) override {
        wire::Writer w(ww::kWindowRemove, 0);
        w.u32(wire_handle(window));
        connection_->post(w);
    }

    std::vector<HWND> top_levels() override {
        wire::Writer w(ww::kWindowList, connection_->next_request_id());
        Frame reply = request(ww::kWindowList, w);
        wire::Reader r = reply.reader();
        std::uint32_t count = r.u32();
        std::vector<HWND> list;
        for (std::uint32_t i = 0; i < count && r.ok(); ++i)
            list.push_back(handle_of(r.u32()));
        if (!r.done())
            malformed();
        return list;
    }

    std::optional<TopLevelInfo> info(HWND window) override {
        if (own_space(window))
            return std::nullopt; // a window of this process that is gone
        wire::Writer w(ww::kWindowInfo, connection_->next_request_id());
        w.u32(wire_handle(window));
        Frame reply = request(ww::kWindowInfo, w);
        wire::Reader r = reply.reader();
        if (r.u8() == 0) {
            if (!r.done())
                malformed();
            return std::nullopt;
        }
        TopLevelInfo info;
        info.process_id = r.u32();
        ww::WireInfo wi = ww::read_info(r);
        if (!r.done())
            malformed();
        info.class_name = wi.class_name;
        info.text = wi.text;
        info.owner = handle_of(wi.owner);
        info.rect = RECT{wi.left, wi.top, wi.right, wi.bottom};
        info.visible = wi.visible;
        info.enabled = wi.enabled;
        info.minimized = wi.minimized;
        info.thread_id = wi.thread;
        info.ex_style = wi.ex_style;
        return info;
    }

    void place(HWND window, HWND insert_after) override {
        std::uint32_t after = 0;
        if (insert_after == HWND_BOTTOM)
            after = 1;
        else if (insert_after != HWND_TOP && insert_after != HWND_TOPMOST &&
                 insert_after != HWND_NOTOPMOST)
            after = wire_handle(insert_after);
        wire::Writer w(ww::kWindowPlace, 0);
        w.u32(wire_handle(window)).u32(after);
        connection_->post(w);
    }

    HWND foreground() override {
        wire::Writer w(ww::kWindowForeground, connection_->next_request_id());
        Frame reply = request(ww::kWindowForeground, w);
        wire::Reader r = reply.reader();
        HWND hwnd = handle_of(r.u32());
        if (!r.done())
            malformed();
        return hwnd;
    }

    void set_foreground(HWND window) override {
        wire::Writer w(ww::kWindowSetForeground, connection_->next_request_id());
        w.u32(wire_handle(window));
        Frame reply = request(ww::kWindowSetForeground, w);
        wire::Reader r = reply.reader();
        r.u8();
        if (!r.done())
            malformed();
    }

    bool post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
        if (own_space(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (!ww::plain_message(message, static_cast<std::uint64_t>(lparam))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        wire::Writer w(ww::kMessagePost, connection_->next_request_id());
        w.u32(wire_handle(window)).u32(message);
        w.u64(static_cast<std::uint64_t>(wparam)).u64(static_cast<std::uint64_t>(lparam));
        Frame reply = request(ww::kMessagePost, w);
        wire::Reader r = reply.reader();
        bool ok = r.u8() != 0;
        if (!r.done())
            malformed();
        if (!ok)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return ok;
    }

    bool send(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
              LRESULT* result) override {
        if (own_space(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::uint64_t lparam_value = static_cast<std::uint64_t>(lparam);
        if (message == WM_COPYDATA) {
            // The data is copied across; the receiver sees it at an address of its own.
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (!cds || cds->cbData > ww::kMaxCopyData || (cds->cbData && !cds->lpData)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            data = static_cast<const std::uint8_t*>(cds->lpData);
            size = cds->cbData;
            lparam_value = static_cast<std::uint64_t>(cds->dwData);
        } else if (!ww::plain_message(message)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        auto call = std::make_shared<Call>();
        std::uint32_t number;
        {
            Lock lock(engine_mutex());
            number = next_call_++;
            calls_[number] = call;
            engine().own_queue(); // from now on this thread can be sent to while it waits
        }
        wire::Writer w(ww::kMessageSend, 0);
        w.u32(number).u32(wire_handle(window)).u32(message);
        w.u64(static_cast<std::uint64_t>(wparam)).u64(lparam_value).u32(size);
        for (std::uint32_t i = 0; i < size; ++i)
            w.u8(data[i]);
        connection_->post(w);

        Lock lock(engine_mutex());
        const bool timed = timeout_ms != INFINITE;
        const std::uint64_t deadline = now_ms() + (timed ? timeout_ms : 0);
        for (;;) {
            if (call->done) {
                calls_.erase(number);
                if (!call->handled) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return false;
                }
                if (result)
                    *result = call->result;
                return true;
            }
            if (!(flags & SMTO_BLOCK) && handle_one_sent_locked(lock))
                continue;
            const std::uint64_t now = now_ms();
            if (timed && now >= deadline) {
                calls_.erase(number); // a late answer finds nobody waiting
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
            // Waiting on another program counts as idle here; that program is the busy one.
            wait_for_change_locked(lock, engine().own_queue(),
                                   timed ? std::optional(deadline) : std::nullopt);
        }
    }

    bool show(HWND window, int command) override {
        if (own_space(window))
            return false;
        wire::Writer w(ww::kWindowShow, connection_->next_request_id());
        w.u32(wire_handle(window)).u32(static_cast<std::uint32_t>(command));
        Frame reply = request(ww::kWindowShow, w);
        wire::Reader r = reply.reader();
        bool ok = r.u8() != 0;
        if (!r.done())
            malformed();
        return ok;
    }

    void register_taskbar(HWND window) override {
        wire::Writer w(ww::kWindowTaskbar, 0);
        w.u32(wire_handle(window));
        connection_->post(w);
    }

    void set_input_panel(bool up) override {
        wire::Writer w(ww::kInputPanelSet, 0);
        w.u8(up ? 1 : 0);
        connection_->post(w);
    }

    bool input_panel_up() override {
        wire::Writer w(ww::kInputPanelGet, connection_->next_request_id());
        Frame reply = request(ww::kInputPanelGet, w);
        wire::Reader r = reply.reader();
        const bool up = r.u8() != 0;
        if (!r.done())
            malformed();
        return up;
    }

    void type_characters(const std::u16string& text) override {
        const std::u16string cut = text.substr(0, ww::kMaxTyped);
        wire::Writer w(ww::kTypeCharacters, 0);
        w.u32(std::uint32_t(cut.size()));
        for (char16_t c : cut)
            w.u16(c);
        connection_->post(w);
    }

    void capture_changed(HWND window) override {
        wire::Writer w(ww::kWindowCapture, 0);
        w.u32(wire_handle(window));
        connection_->post(w);
    }

    // The device writes its settings before it announces a change, so they are always current.
    RECT screen() override { return display_screen(); }

    bool shows_pixels() override { return true; }
    void show_pixels(HWND top_level, SIZE client, const RECT& area,
                     const std::vector<std::uint32_t>& pixels) override {
        const auto width = std::uint32_t(area.right - area.left);
        const auto height = std::uint32_t(area.bottom - area.top);
        if (width == 0 || height == 0 || pixels.size() != std::size_t(width) * height)
            return;
        // Strips that each fit in a frame.
        const std::uint32_t rows = std::max<std::uint32_t>(1, ww::kMaxPixelsPerFrame / width);
        for (std::uint32_t top = 0; top < height; top += rows) {
            const std::uint32_t count = std::min(rows, height - top);
            wire::Writer w(ww::kWindowPixels, 0);
            w.u32(wire_handle(top_level))
                .u32(std::uint32_t(client.cx))
                .u32(std::uint32_t(client.cy));
            w.u32(std::uint32_t(area.left)).u32(std::uint32_t(area.top) + top);
            w.u32(width).u32(count);
            const std::uint32_t* row = pixels.data() + std::size_t(top) * width;
            for (std::size_t i = 0; i < std::size_t(count) * width; ++i)
                w.u32(row[i]);
            connection_->post(w);
        }
    }

    // ---- on the reader thread ----

    void on_result(Frame& frame) {
        wire::Reader r = frame.reader();
        std::uint32_t number = r.u32();
        bool handled = r.u8() != 0;
        std::uint64_t result = r.u64();
        if (!r.done())
            malformed();
        Lock lock(engine_mutex());
        auto it = calls_.find(number);
        if (it == calls_.end())
            return;
        it->second->done = true;
        it->second->handled = handled;
        it->second->result = static_cast<LRESULT>(result);
        wake_locked();
    }

    void on_event(Frame& frame) {
        wire::Reader r = frame.reader();
        auto kind = static_cast<ww::WindowEventKind>(r.u8());
        HWND hwnd = handle_of(r.u32());
        switch (kind) {
        case ww::WindowEventKind::post:
        case ww::WindowEventKind::send:
            return on_message(kind, hwnd, r);
        case ww::WindowEventKind::show: {
            int command = static_cast<int>(r.u32());
            if (!r.done())
                malformed();
            return queue_for(hwnd, [hwnd, command] { ShowWindow(hwnd, command); });
        }
        case ww::WindowEventKind::activate:
            if (!r.done())
                malformed();
            return queue_for(hwnd, [hwnd] { activate(hwnd, WA_ACTIVE); });
        case ww::WindowEventKind::deactivate:
            if (!r.done())
                malformed();
            return queue_for(hwnd, [hwnd] {
                {
                    Lock lock(engine_mutex());
                    if (engine().own_queue().active != hwnd)
                        return;
                }
                if (server().foreground() != hwnd)
                    activate(nullptr, WA_INACTIVE);
            });
        case ww::WindowEventKind::pen: {
            UINT message = r.u32();
            POINT at{LONG(std::int32_t(r.u32())), LONG(std::int32_t(r.u32()))};
            if (!r.done())
                malformed();
            const HWND target = hwnd ? hwnd : capture_window();
            if (!target)
                return capture_changed(nullptr); // the capture went with its thread
            return queue_pen(target, hwnd, message, at);
        }
        case ww::WindowEventKind::key: {
            UINT key = r.u32();
            bool down = r.u8() != 0;
            if (!r.done())
                malformed();
            return queue_input(hwnd, nullptr, [key, down](POINT) { deliver_key(key, down); });
        }
        case ww::WindowEventKind::character: {
            auto character = WCHAR(r.u32());
            if (!r.done())
                malformed();
            return queue_input(hwnd, nullptr, [character](POINT) { deliver_char(character); });
        }
        case ww::WindowEventKind::composition: {
            const std::uint32_t count = r.u32();
            if (!r.ok() || count > ww::kMaxTyped)
                malformed();
            std::u16string text;
            for (std::uint32_t i = 0; i < count; ++i)
                text += char16_t(r.u16());
            if (!r.done())
                malformed();
            return queue_for(hwnd, [text] { deliver_composition(text); });
        }
        case ww::WindowEventKind::display:
            r.u32();
            r.u32();
            if (!r.done())
                malformed();
            return announce_display_change();
        case ww::WindowEventKind::sync: {
            std::uint32_t number = r.u32();
            if (!r.done())
                malformed();
            return answer_when_idle(number);
        }
        }
        malformed();
    }

private:
    void on_message(ww::WindowEventKind kind, HWND hwnd, wire::Reader& r) {
        std::uint32_t delivery = r.u32();
        UINT message = r.u32();
        auto wparam = static_cast<WPARAM>(r.u64());
        auto lparam = static_cast<LPARAM>(r.u64());
        std::uint32_t size = r.u32();
        if (!r.ok() || size > ww::kMaxCopyData)
            malformed();
        std::vector<std::uint8_t> data(size);
        for (auto& b : data)
            b = r.u8();
        if (!r.done())
            malformed();
        if (kind == ww::WindowEventKind::post) {
            Lock lock(engine_mutex());
            WindowPtr w = engine().find(hwnd);
            QueuePtr queue = w ? engine().queue_of(w->thread) : nullptr;
            if (!queue || !queue->alive)
                return;
            queue->posted.push_back(MSG{hwnd, message, wparam, lparam, GetTickCount(), {}});
            wake_locked();
            return;
        }
        auto answer = std::make_shared<Answer>(connection_, delivery);
        bool queued = false;
        {
            Lock lock(engine_mutex());
            WindowPtr w = engine().find(hwnd);
            QueuePtr queue = w ? engine().queue_of(w->thread) : nullptr;
            if (queue && queue->alive) {
                post_task_locked(*queue, [hwnd, message, wparam, lparam, answer,
                                          data = std::move(data)]() mutable {
                    if (!IsWindow(hwnd))
                        return; // the answer tells the sender the window went
                    LPARAM value = lparam;
                    COPYDATASTRUCT cds{};
                    if (message == WM_COPYDATA) {
                        cds.dwData = static_cast<ULONG_PTR>(lparam);
                        cds.cbData = static_cast<DWORD>(data.size());
                        cds.lpData = data.empty() ? nullptr : data.data();
                        value = reinterpret_cast<LPARAM>(&cds);
                    }
                    answer->give(true, call_procedure(hwnd, message, wparam, value));
                });
                queued = true;
            }
        }
        // Not queued: the answer given as it goes says the window is gone.
        (void)queued;
    }

    // The window holding the pen capture in this process, if any.
    static HWND capture_window() {
        Lock lock(engine_mutex());
        for (const auto& [thread, queue] : engine().queues)
            if (queue->alive && engine().find(queue->capture))
                return queue->capture;
        return nullptr;
    }

    // Every top-level window hears that the screen changed, as after a rotation.
    static void announce_display_change() {
        Lock lock(engine_mutex());
        for (const WindowPtr& w : engine().all_windows()) {
            if (!w->top_level() || w->message_only || w->destroying)
                continue;
            QueuePtr queue = engine().queue_of(w->thread);
            if (queue && queue->alive)
                queue->posted.push_back(
                    MSG{w->handle, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0, GetTickCount(), {}});
        }
        wake_locked();
    }

    // Tells the device once every window thread waits with nothing to do. A thread of its own
    // watches, since the reader must go on taking frames meanwhile.
    void answer_when_idle(std::uint32_t number) {
        std::shared_ptr<Connection> connection = connection_;
        std::thread([connection, number] {
            {
                Lock lock(engine_mutex());
                // Threads start waiting without telling anyone, so the state is looked at again
                // every few milliseconds as well as at every change.
                while (!process_idle_locked())
                    wait_condition().wait_for(lock, std::chrono::milliseconds(5));
            }
            wire::Writer w(ww::kWindowIdle, 0);
            w.u32(number);
            connection->post(w);
        }).detach();
    }

    // A stylus move not yet taken by its thread: a newer move to the same place replaces its
    // point, as the handheld's input queue does, so a flood of moves costs one entry.
    struct PendingMove {
        HWND target;
        HWND hwnd;
        POINT at;
    };

    void queue_pen(HWND target, HWND hwnd, UINT message, POINT at) {
        {
            Lock lock(engine_mutex());
            if (message == WM_MOUSEMOVE && pending_move_ && pending_move_->target == target &&
                pending_move_->hwnd == hwnd) {
                pending_move_->at = at;
                return;
            }
        }
        std::shared_ptr<PendingMove> move;
        if (message == WM_MOUSEMOVE)
            move = std::make_shared<PendingMove>(PendingMove{target, hwnd, at});
        queue_input(target, move, [hwnd, message, at](POINT point) {
            deliver_pen(hwnd, message, message == WM_MOUSEMOVE ? point : at);
        });
    }

    // Input for the thread of one of this process's windows, at most kMaxQueuedInput events
    // waiting: beyond that a program that takes no input loses it rather than its memory.
    void queue_input(HWND hwnd, std::shared_ptr<PendingMove> move,
                     std::function<void(POINT)> deliver) {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(hwnd);
        QueuePtr queue = w ? engine().queue_of(w->thread) : nullptr;
        if (!queue || !queue->alive)
            return;
        // Whatever comes after a move keeps the move before it.
        pending_move_ = move;
        if (queued_input_ >= kMaxQueuedInput) {
            if (!dropping_input_)
                std::fprintf(stderr,
                             "talkmesh: process %d takes no input: beyond %zu waiting events, "
                             "input is dropped\n",
                             int(GetCurrentProcessId()), kMaxQueuedInput);
            dropping_input_ = true;
            pending_move_.reset();
            return;
        }
        ++queued_input_;
        post_task_locked(*queue, [this, move, deliver = std::move(deliver)] {
            POINT point{};
            {
                Lock lock(engine_mutex());
                if (--queued_input_ == 0)
                    dropping_input_ = false;
                if (move) {
                    point = move->at;
                    if (pending_move_ == move)
                        pending_move_.reset();
                }
            }
            deliver(point);
        });
    }

    // Runs work on the thread of one of this process's windows.
    void queue_for(HWND hwnd, std::function<void()> task) {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(hwnd);
        QueuePtr queue = w ? engine().queue_of(w->thread) : nullptr;
        if (queue)
            post_task_locked(*queue, std::move(task));
    }

    void post_info(std::uint16_t type, HWND window, const TopLevelInfo& info) {
        wire::Writer w(type, 0);
        w.u32(wire_handle(window));
        ww::write_info(w, to_wire(info));
        connection_->post(w);
    }

    Frame request(std::uint16_t type, wire::Writer& w) {
        return connection_->request(static_cast<wire::Type>(type), w);
    }

    [[noreturn]] void malformed() {
        device::device_lost(connection_->root(), "the device sent a malformed window frame");
    }

    bool own_space(HWND window) const {
        auto value = reinterpret_cast<std::uintptr_t>(window);
        return value < (std::uintptr_t(1) << 30) && (value >> kHandleSpaceShift) == space_;
    }

    std::shared_ptr<Connection> connection_;
    std::atomic<std::uint32_t> space_{0};
    // Guarded by the engine's lock.
    std::map<std::uint32_t, std::shared_ptr<Call>> calls_;
    std::uint32_t next_call_ = 1;
    std::shared_ptr<PendingMove> pending_move_;
    std::size_t queued_input_ = 0;
    bool dropping_input_ = false; // said once until the queue is empty again
};

} // namespace

WindowServer* connect_device_server() {
    std::shared_ptr<Connection> c = device::acquire_connection(false);
    if (!c)
        return nullptr;
    // The connection's use is kept for good: the process's windows live in the device. Its
    // events are taken before the hello: from the hello on the device counts this process in
    // (a sync round asks it), and an event without a taker would be lost.
    auto* s = new DeviceWindowServer(c);
    device::register_async_kind(ww::kWindowEvent, [s](Frame& f) { s->on_event(f); });
    device::register_async_kind(ww::kMessageResult, [s](Frame& f) { s->on_result(f); });
    wire::Writer hello(ww::kWindowHello, c->next_request_id());
    Frame reply = c->request(static_cast<wire::Type>(ww::kWindowHello), hello);
    wire::Reader r = reply.reader();
    std::uint32_t space = r.u32();
    std::uint32_t first_generation = r.u32();
    if (!r.done())
        device::device_lost(c->root(), "the device sent a malformed window frame");
    if (void (*joined)() = g_after_hello.load())
        joined();
    // With every handle space taken the device refuses this process's top-level windows, so
    // making one fails where the program sees it; the windows of others are still there to see.
    if (space != 0) {
        Lock lock(engine_mutex());
        engine().set_handle_space(space, first_generation);
    }
    s->set_space(space);
    return s;
}

} // namespace platform::window

void PlatformTest_AfterWindowHello(void (*joined)()) {
    platform::window::g_after_hello.store(joined);
}
