// Named mutexes, events and file mappings, kept by the device. A handle here stands for a handle
// in the device; closing it (or unmapping the last view of a mapping) closes that one.
#include "../kernel/mapping_object.h"
#include "../kernel/named_objects.h"
#include "../kernel/thread_object.h"
#include "device_link.h"
#include "device_lost.h"
#include "wire.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

#include <utility>
#include <vector>

namespace platform::device {
namespace {

// Acquisitions of named mutexes the calling thread holds (each keeps the connection in use).
thread_local std::size_t t_owned = 0;

// A handle in the device, closed there when this side lets it go.
class DeviceHandle {
public:
    // Takes over one use that the caller already got from acquire_connection; the destructor gives
    // it back.
    DeviceHandle(std::shared_ptr<Connection> connection, std::uint32_t handle)
        : connection(std::move(connection)), handle(handle) {}
    ~DeviceHandle() {
        // The close frame must go out before the use is given back, because that may be the last
        // use and close the connection. No reply is awaited, so the id is 0.
        wire::Writer close(wire::Type::close_handle, 0);
        close.u32(handle);
        connection->post(close);
        connection.reset();
        release_connection();
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    std::shared_ptr<Connection> connection;
    const std::uint32_t handle;
};

enum class SyncKind { mutex, event };

DWORD wait_many(DWORD count, ExternalWaitable* const* objects, BOOL wait_all, DWORD milliseconds);

class NamedSyncObject final : public ExternalWaitable {
public:
    NamedSyncObject(SyncKind kind, std::shared_ptr<Connection> connection, std::uint32_t handle)
        : kind(kind), device(std::move(connection), handle) {}
    DWORD wait(DWORD milliseconds) override {
        ExternalWaitable* self = this;
        // With a single object, waiting for all and waiting for one mean the same.
        return wait_many(1, &self, TRUE, milliseconds);
    }
    const SyncKind kind;
    DeviceHandle device;
};

class NamedMappingObject final : public MappingObject {
public:
    NamedMappingObject(int fd, std::uint64_t size, DWORD protection,
                       std::shared_ptr<Connection> connection, std::uint32_t handle)
        : MappingObject(fd, size, protection), device(std::move(connection), handle) {}
    DeviceHandle device;
};

// Never returns, so callers go on after their check as if the reply were well formed.
[[noreturn]] void malformed(const Connection& c) {
    device_lost(c.root(), "the device sent a malformed reply");
}

bool name_fits(LPCWSTR name) {
    std::size_t n = 0;
    // A name of 260 units passes; at the 261st the scan stops without reading further. The name
    // must not be null.
    while (name[n])
        if (++n > wire::kMaxNameLength) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
    return true;
}

struct Created {
    DWORD error = ERROR_SUCCESS;
    std::uint32_t handle = 0;
    bool existed = false;
};

// Reads the three fields that creation replies share. It checks ok() and not done(), because a
// mapping's reply has more fields; the caller checks that the body is used up.
Created read_created(const Connection& c, wire::Reader& r) {
    Created created;
    created.error = r.u32();
    created.handle = r.u32();
    created.existed = r.u8() != 0;
    if (!r.ok())
        malformed(c);
    return created;
}

// Puts a new object in the handle table and reports whether the name existed.
HANDLE publish(std::shared_ptr<KernelObject> object, bool existed) {
    // If no handle can be inserted, the last error is left alone here, and dropping the object
    // closes the device's handle and gives back its use.
    HANDLE handle = insert_handle(std::move(object));
    if (handle)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// The common path for creating and opening mutexes and events. `fill` writes the fields that come
// before the name, in wire order, from `a` and `b`; for a mutex, `a` also says whether the caller
// wants to own it.
HANDLE create_sync(SyncKind kind, wire::Type type, LPCWSTR name,
                   void (*fill)(wire::Writer&, BOOL, BOOL), BOOL a, BOOL b) {
    if (!name_fits(name))
        return nullptr;
    auto c = acquire_connection();
    if (!c)
        return nullptr;
    wire::Writer request(type, c->next_request_id());
    fill(request, a, b);
    request.text16(name);
    Frame reply = c->request(type, request);
    wire::Reader r = reply.reader();
    Created created = read_created(*c, r);
    if (!r.done())
        malformed(*c);
    if (created.error != ERROR_SUCCESS) {
        // No object exists yet to give the use back, so it is done by hand.
        release_connection();
        SetLastError(created.error);
        return nullptr;
    }
    // The object now holds the use taken above.
    auto object = std::make_shared<NamedSyncObject>(kind, c, created.handle);
    // Asking for ownership counts only when the mutex is new; an existing one is not taken by this
    // call. An owned new mutex holds two uses, one for the handle and one for the ownership, so
    // closing the handle alone leaves the connection open.
    if (kind == SyncKind::mutex && a && !created.existed) {
        ++t_owned;
        add_uses(1);
    }
    return publish(std::move(object), created.existed);
}

HANDLE create_mutex(BOOL initial_owner, LPCWSTR name) {
    return create_sync(
        SyncKind::mutex, wire::Type::create_mutex, name,
        [](wire::Writer& w, BOOL owner, BOOL) { w.u32(GetCurrentThreadId()).u8(owner ? 1 : 0); },
        initial_owner, FALSE);
}

HANDLE create_event(BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
    return create_sync(
        SyncKind::event, wire::Type::create_event, name,
        [](wire::Writer& w, BOOL manual, BOOL state) { w.u8(manual ? 1 : 0).u8(state ? 1 : 0); },
        manual_reset, initial_state);
}

HANDLE open_event(LPCWSTR name) {
    return create_sync(
        SyncKind::event, wire::Type::open_event, name, [](wire::Writer&, BOOL, BOOL) {}, FALSE,
        FALSE);
}

// Passing FALSE for `a` means that opening a mutex never counts as owning it.
HANDLE open_mutex(LPCWSTR name) {
    return create_sync(
        SyncKind::mutex, wire::Type::open_mutex, name, [](wire::Writer&, BOOL, BOOL) {}, FALSE,
        FALSE);
}

// Also checks the kind, so an event passed to release_mutex fails with ERROR_INVALID_HANDLE before
// anything is sent.
NamedSyncObject* as_sync(ExternalWaitable& object, SyncKind kind) {
    auto* sync = dynamic_cast<NamedSyncObject*>(&object);
    if (!sync || sync->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return sync;
}

// Sends a request about one handle whose reply is an error code.
DWORD simple_request(NamedSyncObject& object, wire::Type type, std::uint32_t value) {
    Connection& c = *object.device.connection;
    wire::Writer request(type, c.next_request_id());
    // Both requests sent this way have the same layout: `value` is the thread id for release_mutex
    // and the function for event_modify.
    request.u32(object.device.handle).u32(value);
    Frame reply = c.request(type, request);
    wire::Reader r = reply.reader();
    DWORD error = r.u32();
    if (!r.done())
        malformed(c);
    return error;
}

BOOL release_mutex(ExternalWaitable& object) {
    NamedSyncObject* mutex = as_sync(object, SyncKind::mutex);
    if (!mutex)
        return FALSE;
    DWORD error = simple_request(*mutex, wire::Type::release_mutex, GetCurrentThreadId());
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // Only after the device has agreed is the ownership's use given back. The handle's own use
    // stays with the object.
    if (t_owned > 0) {
        --t_owned;
        release_connection();
    }
    return TRUE;
}

BOOL event_modify(ExternalWaitable& object, DWORD function) {
    NamedSyncObject* event = as_sync(object, SyncKind::event);
    if (!event)
        return FALSE;
    if (function != EVENT_SET && function != EVENT_RESET && function != EVENT_PULSE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD error = simple_request(*event, wire::Type::event_modify, function);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Sends one request for all the objects and blocks until the device replies, so the timeout is
// counted there. At least one object is needed, because the connection comes from the objects.
DWORD wait_many(DWORD count, ExternalWaitable* const* objects, BOOL wait_all, DWORD milliseconds) {
    std::vector<std::uint32_t> handles;
    std::shared_ptr<Connection> c;
    for (DWORD i = 0; i < count; ++i) {
        auto* sync = dynamic_cast<NamedSyncObject*>(objects[i]);
        if (!sync) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // A request travels on one connection, and its handle numbers mean something only there.
        if (c && c != sync->device.connection) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        c = sync->device.connection;
        handles.push_back(sync->device.handle);
    }
    wire::Writer request(wire::Type::wait, c->next_request_id());
    request.u32(GetCurrentThreadId()).u8(wait_all ? 1 : 0).u32(milliseconds).u32(count);
    for (std::uint32_t h : handles)
        request.u32(h);
    Frame reply = c->request(wire::Type::wait, request);
    wire::Reader r = reply.reader();
    DWORD result = r.u32();
    DWORD error = r.u32();
    std::uint32_t taken = r.u32();
    // Each object can be taken at most once by a wait, so a larger number makes the reply
    // malformed.
    if (!r.done() || taken > count)
        malformed(*c);
    // Each mutex taken adds a use: a wait that takes two mutexes and an event reports 2 and adds
    // two uses, matched later by two calls of release_mutex or by the thread's end.
    if (taken > 0) {
        t_owned += taken;
        add_uses(taken);
    }
    if (result == WAIT_FAILED)
        SetLastError(error);
    return result;
}

HANDLE create_mapping(DWORD protection, ULONGLONG size, LPCWSTR name) {
    if (!name_fits(name))
        return nullptr;
    auto c = acquire_connection();
    if (!c)
        return nullptr;
    wire::Writer request(wire::Type::create_mapping, c->next_request_id());
    request.u32(protection).u64(size).text16(name);
    Frame reply = c->request(wire::Type::create_mapping, request);
    wire::Reader r = reply.reader();
    Created created = read_created(*c, r);
    // An error reply stops after the three shared fields, so its end is checked here, before the
    // size and protection are read.
    if (created.error != ERROR_SUCCESS) {
        if (!r.done())
            malformed(*c);
        release_connection();
        SetLastError(created.error);
        return nullptr;
    }
    std::uint64_t actual_size = r.u64();
    DWORD actual_protection = r.u32();
    // Taking the descriptor out of the frame matters: the frame closes those it still holds when
    // it is destroyed, while the mapping object needs this one.
    int fd = reply.take_descriptor();
    if (!r.done() || fd < 0)
        malformed(*c);
    // The object is built with the size and protection from the reply, which may differ from those
    // requested.
    auto object =
        std::make_shared<NamedMappingObject>(fd, actual_size, actual_protection, c, created.handle);
    return publish(std::move(object), created.existed);
}

// A thread that ends abandons the named mutexes it holds.
void on_thread_exit(DWORD thread) {
    if (t_owned == 0)
        return;
    // The count is cleared as it is read. A thread holding three acquisitions sends one
    // thread_ended frame and gives back three uses, and the frame goes first because the release
    // may close the connection.
    std::size_t held = std::exchange(t_owned, 0);
    if (auto c = current_connection()) {
        wire::Writer ended(wire::Type::thread_ended, 0);
        ended.u32(thread);
        c->post(ended);
    }
    release_connection(held);
}

// Initialising this constant registers the hook; the comma expression discards the call's result
// and yields true.
const bool g_thread_hook = (add_thread_exit_hook(on_thread_exit), true);

} // namespace
} // namespace platform::device

namespace platform {

const NamedObjectProvider& device_named_objects() {
    // The entries are matched by position, so their order must follow the fields of
    // NamedObjectProvider.
    static const NamedObjectProvider provider = {
        device::create_mutex, device::release_mutex,  device::create_event, device::event_modify,
        device::wait_many,    device::create_mapping, device::open_event,   device::open_mutex,
    };
    return provider;
}

} // namespace platform
