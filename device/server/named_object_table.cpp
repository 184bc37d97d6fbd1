/*
 * Keeps one table of mutexes, events and mappings that programs share by name, while each peer has
 * its own handle numbers for them. Creating and opening take one path, which finds the name or
 * makes the object and then adds a handle. A wait is tried at once and otherwise queued; calls
 * that can make an object ready run settle(), which moves served waits to finished_ for
 * take_finished() to hand out. Time-outs fire only when expire() is called, and next_deadline()
 * tells when that is due. Nothing here locks, so calls must come one at a time.
 */
#include "device/server/named_object_table.h"

#include "platform/src/device_client/wire.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace device {
namespace {

// A misbehaving program cannot make the device hold an unbounded number of handles.
constexpr std::size_t kMaxHandlesPerPeer = 65536;

} // namespace

// Only mappings have a descriptor; mutexes and events keep -1. This runs when the last shared
// pointer goes, which can be later than the last handle if a queued wait still holds the object.
NamedObject::~NamedObject() {
    if (fd >= 0)
        ::close(fd);
}

// When the name exists, `make` is not run, so the attributes asked for are ignored: create_mutex()
// with initial_owner on an existing mutex adds a handle but gives no ownership. The caller learns
// this from `existed`.
CreateResult NamedObjectTable::open_or_create(PeerId peer, ObjectKind kind,
                                              const std::u16string& name, const Maker& make) {
    CreateResult result;
    if (name.empty()) {
        result.error = ERROR_INVALID_PARAMETER;
        return result;
    }
    if (name.size() > platform::wire::kMaxNameLength) {
        result.error = ERROR_FILENAME_EXCED_RANGE;
        return result;
    }
    // Each successful call adds a handle, even for an object the peer already has open, so
    // repeated opens count towards the limit. Looking the peer up this way also creates its entry
    // on first use.
    if (peers_[peer].handles.size() >= kMaxHandlesPerPeer) {
        result.error = ERROR_TOO_MANY_OPEN_FILES;
        return result;
    }
    std::shared_ptr<NamedObject> object;
    if (auto it = by_name_.find(name); it != by_name_.end()) {
        // One name space for every kind, as on the handheld.
        if (it->second->kind != kind) {
            result.error = ERROR_INVALID_HANDLE;
            return result;
        }
        object = it->second;
        result.existed = true;
    } else {
        // A null from `make` comes with its own error code, and nothing has been entered yet, so a
        // failed creation leaves neither a name nor a handle behind.
        object = make(result.error);
        if (!object)
            return result;
        by_name_.emplace(name, object);
    }
    result.handle = add_handle(peer, object);
    // A plain pointer without ownership; it is good only while a handle or a queued wait keeps the
    // object alive.
    result.object = object.get();
    return result;
}

CreateResult NamedObjectTable::create_mutex(PeerId peer, std::uint32_t thread, bool initial_owner,
                                            const std::u16string& name) {
    return open_or_create(peer, ObjectKind::mutex, name, [&](std::uint32_t&) {
        auto m = std::make_shared<NamedObject>(ObjectKind::mutex, name);
        if (initial_owner) {
            m->owner_peer = peer;
            m->owner_thread = thread;
            m->recursion = 1;
        }
        return m;
    });
}

CreateResult NamedObjectTable::create_event(PeerId peer, bool manual_reset, bool initial_state,
                                            const std::u16string& name) {
    return open_or_create(peer, ObjectKind::event, name, [&](std::uint32_t&) {
        auto e = std::make_shared<NamedObject>(ObjectKind::event, name);
        e->manual_reset = manual_reset;
        e->signalled = initial_state;
        return e;
    });
}

namespace {

// Stands in as the maker for the open calls: it is reached only when the name is missing, and
// turns that into an error instead of a new object.
std::shared_ptr<NamedObject> none_made(std::uint32_t& error) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
}

} // namespace

CreateResult NamedObjectTable::open_event(PeerId peer, const std::u16string& name) {
    return open_or_create(peer, ObjectKind::event, name, none_made);
}

CreateResult NamedObjectTable::open_mutex(PeerId peer, const std::u16string& name) {
    return open_or_create(peer, ObjectKind::mutex, name, none_made);
}

// The protection is checked before the name is looked up, but the size only when a new mapping is
// made. A size of 0 can therefore open an existing mapping but not create one.
CreateResult NamedObjectTable::create_mapping(PeerId peer, std::uint32_t protection,
                                              std::uint64_t size, const std::u16string& name) {
    if (protection != PAGE_READONLY && protection != PAGE_READWRITE) {
        CreateResult refused;
        refused.error = ERROR_INVALID_PARAMETER;
        return refused;
    }
    return open_or_create(
        peer, ObjectKind::mapping, name, [&](std::uint32_t& error) -> std::shared_ptr<NamedObject> {
            if (size == 0) {
                error = ERROR_INVALID_PARAMETER;
                return nullptr;
            }
            if (size > platform::wire::kMaxMappingSize) {
                error = ERROR_NOT_ENOUGH_MEMORY;
                return nullptr;
            }
            // The size has to be set before the seals, because F_SEAL_GROW would refuse the
            // ftruncate. F_SEAL_SEAL then keeps the set of seals from being changed.
            int fd = ::memfd_create("talkmesh-mapping", MFD_CLOEXEC | MFD_ALLOW_SEALING);
            // Sealed at its size, so no program can shrink it under another's view.
            if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0 ||
                ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
                // No NamedObject owns the descriptor yet, so it is closed by hand on this path;
                // once stored in `fd` it belongs to the destructor.
                if (fd >= 0)
                    ::close(fd);
                error = ERROR_NOT_ENOUGH_MEMORY;
                return nullptr;
            }
            auto m = std::make_shared<NamedObject>(ObjectKind::mapping, name);
            m->fd = fd;
            m->size = size;
            m->protection = protection;
            return m;
        });
}

// Handle numbers run upwards per peer and 0 is never given out. After 0xFFFFFFFF the counter wraps
// to 0, and the next call steps to 1 and on past the numbers still in use. The limit on handles
// per peer guarantees a free one.
std::uint32_t NamedObjectTable::add_handle(PeerId peer,
                                           const std::shared_ptr<NamedObject>& object) {
    PeerHandles& p = peers_[peer];
    while (p.next == 0 || p.handles.count(p.next))
        ++p.next;
    std::uint32_t handle = p.next++;
    p.handles.emplace(handle, object);
    // Counts handles across all peers; drop_reference() takes the name away when it returns to 0.
    ++object->handles;
    return handle;
}

// Looks only in the peer's own handles, so a number belonging to another program is unknown here.
// The shared pointer returned keeps the object alive for the caller.
std::shared_ptr<NamedObject> NamedObjectTable::lookup(PeerId peer, std::uint32_t handle) const {
    auto p = peers_.find(peer);
    if (p == peers_.end())
        return nullptr;
    auto h = p->second.handles.find(handle);
    return h == p->second.handles.end() ? nullptr : h->second;
}

void NamedObjectTable::drop_reference(const std::shared_ptr<NamedObject>& object) {
    if (object->handles > 0 && --object->handles == 0) {
        auto it = by_name_.find(object->name);
        // The name may by now belong to a newer object, so it is erased only if it still leads to
        // this one. Queued waits can hold the old object after its name is gone.
        if (it != by_name_.end() && it->second == object)
            by_name_.erase(it);
    }
}

// Only the owning thread of the owning peer may release. A mutex taken twice needs two releases:
// recursion goes 2, 1, 0, and only the last one clears the owner and lets waits be served.
std::uint32_t NamedObjectTable::release_mutex(PeerId peer, std::uint32_t handle,
                                              std::uint32_t thread) {
    auto m = lookup(peer, handle);
    if (!m || m->kind != ObjectKind::mutex)
        return ERROR_INVALID_HANDLE;
    if (m->owner_peer != peer || m->owner_thread != thread || m->recursion == 0)
        return ERROR_NOT_SUPPORTED;
    if (--m->recursion == 0) {
        m->owner_peer = 0;
        m->owner_thread = 0;
        settle();
    }
    return ERROR_SUCCESS;
}

std::uint32_t NamedObjectTable::modify_event(PeerId peer, std::uint32_t handle,
                                             std::uint32_t function) {
    auto e = lookup(peer, handle);
    if (!e || e->kind != ObjectKind::event)
        return ERROR_INVALID_HANDLE;
    switch (function) {
    case EVENT_SET:
        e->signalled = true;
        // An auto-reset event may be unsignalled again on return, when a queued wait took the
        // signal; with no wait to serve it stays signalled.
        settle();
        return ERROR_SUCCESS;
    case EVENT_RESET:
        e->signalled = false;
        return ERROR_SUCCESS;
    case EVENT_PULSE:
        // Releases the waits present now, then returns to unsignalled.
        e->signalled = true;
        // A manual-reset event serves every queued wait it completes, an auto-reset event at most
        // one, since take() clears the signal.
        settle();
        e->signalled = false;
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

namespace {

// Tells whether the object could be taken now, without changing it. Mappings never come here
// because wait() refuses them. A mutex is ready when free or already held by the same thread, as
// long as its recursion count cannot overflow.
bool ready_for(const NamedObject& o, PeerId peer, std::uint32_t thread) {
    if (o.kind == ObjectKind::event)
        return o.signalled;
    if (o.owner_peer == 0)
        return true;
    return o.owner_peer == peer && o.owner_thread == thread && o.recursion < 0xFFFFFFFFu;
}

// Takes the signal; true when the object was an abandoned mutex.
bool take(NamedObject& o, PeerId peer, std::uint32_t thread, std::uint32_t& mutexes) {
    if (o.kind == ObjectKind::event) {
        if (!o.manual_reset)
            o.signalled = false;
        return false;
    }
    // Correct for a free mutex and for one the thread already holds: recursion goes from 0 to 1,
    // or from 1 to 2.
    o.owner_peer = peer;
    o.owner_thread = thread;
    ++o.recursion;
    ++mutexes;
    // Clears the mark while reading it, so only the first taker is told that the mutex was
    // abandoned.
    return std::exchange(o.abandoned, false);
}

} // namespace

bool NamedObjectTable::try_finish(const Wait& w, FinishedWait& finished) {
    // Starts out as a time-out, which is the answer wait() gives unchanged when nothing is ready
    // and the time allowed is 0.
    finished = FinishedWait{w.peer, w.request, WAIT_TIMEOUT, 0, 0};
    if (w.wait_all) {
        // Every object is checked before the first is taken, so a wait for all never holds part of
        // its set while it stays queued.
        for (const auto& o : w.objects)
            if (!ready_for(*o, w.peer, w.thread))
                return false;
        bool abandoned = false;
        for (const auto& o : w.objects)
            abandoned |= take(*o, w.peer, w.thread, finished.mutexes_taken);
        finished.result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        return true;
    }
    // The lowest ready index wins and only that object is taken. If the second handle is an
    // abandoned mutex and the first is not ready, the result is WAIT_ABANDONED_0 + 1, or 0x81.
    for (std::size_t i = 0; i < w.objects.size(); ++i) {
        NamedObject& o = *w.objects[i];
        if (ready_for(o, w.peer, w.thread)) {
            bool abandoned = take(o, w.peer, w.thread, finished.mutexes_taken);
            finished.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + std::uint32_t(i);
            return true;
        }
    }
    return false;
}

std::optional<FinishedWait> NamedObjectTable::wait(PeerId peer, std::uint32_t request,
                                                   std::uint32_t thread, bool wait_all,
                                                   std::uint32_t milliseconds,
                                                   const std::vector<std::uint32_t>& handles,
                                                   Clock::time_point now) {
    auto failed = [&](std::uint32_t error) {
        return FinishedWait{peer, request, WAIT_FAILED, error, 0};
    };
    if (handles.empty() || handles.size() > platform::wire::kMaxWaitHandles)
        return failed(ERROR_INVALID_PARAMETER);
    Wait w{peer, request, thread, wait_all, {}, std::nullopt};
    // Handles become shared pointers here, so closing a handle later does not end a wait already
    // queued on its object.
    for (std::uint32_t h : handles) {
        auto o = lookup(peer, h);
        if (!o || o->kind == ObjectKind::mapping)
            return failed(ERROR_INVALID_HANDLE);
        // Waiting for all of a set that names one object twice has no answer.
        if (wait_all && std::find(w.objects.begin(), w.objects.end(), o) != w.objects.end())
            return failed(ERROR_INVALID_PARAMETER);
        w.objects.push_back(std::move(o));
    }
    FinishedWait finished;
    if (try_finish(w, finished) || milliseconds == 0)
        return finished;
    // INFINITE leaves the deadline empty, so expire() and next_deadline() pass the wait over; 250
    // sets it to 250 ms after `now`.
    if (milliseconds != INFINITE)
        w.deadline = now + std::chrono::milliseconds(milliseconds);
    waits_.push_back(std::move(w));
    return std::nullopt;
}

void NamedObjectTable::settle() {
    // Each finished wait only takes signals, so one pass in arrival order serves every wait that
    // can be served.
    for (auto it = waits_.begin(); it != waits_.end();) {
        FinishedWait finished;
        // With two waits on one auto-reset event, the earlier one takes the signal and the later
        // one finds it gone and stays queued.
        if (try_finish(*it, finished)) {
            finished_.push_back(finished);
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
}

void NamedObjectTable::close_handle(PeerId peer, std::uint32_t handle) {
    auto p = peers_.find(peer);
    if (p == peers_.end())
        return;
    auto h = p->second.handles.find(handle);
    if (h == p->second.handles.end())
        return;
    // Moved out before the erase, so that the object outlives its entry while drop_reference()
    // uses it. An unknown peer or handle is silently ignored.
    std::shared_ptr<NamedObject> object = std::move(h->second);
    p->second.handles.erase(h);
    drop_reference(object);
}

// A null `thread` means all threads of the peer. Recursion goes back to 0 so that the next owner
// counts from 1. Nothing is served here; the callers run settle() afterwards.
void NamedObjectTable::abandon_owned(PeerId peer, const std::uint32_t* thread) {
    for (auto& [name, o] : by_name_) {
        if (o->kind != ObjectKind::mutex || o->owner_peer != peer)
            continue;
        if (thread && o->owner_thread != *thread)
            continue;
        o->owner_peer = 0;
        o->owner_thread = 0;
        o->recursion = 0;
        o->abandoned = true;
    }
}

void NamedObjectTable::thread_ended(PeerId peer, std::uint32_t thread) {
    abandon_owned(peer, &thread);
    settle();
}

void NamedObjectTable::peer_gone(PeerId peer) {
    // The order matters: the peer's own waits go first, so settle() cannot hand it a mutex. Its
    // mutexes are abandoned while their names are still in by_name_, since dropping the handles
    // may remove them. Other programs' waits are served last.
    waits_.remove_if([&](const Wait& w) { return w.peer == peer; });
    abandon_owned(peer, nullptr);
    if (auto p = peers_.find(peer); p != peers_.end()) {
        for (auto& [handle, object] : p->second.handles)
            drop_reference(object);
        peers_.erase(p);
    }
    settle();
}

void NamedObjectTable::expire(Clock::time_point now) {
    for (auto it = waits_.begin(); it != waits_.end();) {
        // A deadline equal to `now` has passed. The objects are not tried again, so the wait ends
        // as a time-out and takes nothing.
        if (it->deadline && *it->deadline <= now) {
            finished_.push_back(FinishedWait{it->peer, it->request, WAIT_TIMEOUT, 0, 0});
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
}

// Empty when no queued wait has a time limit, so the caller has no time-out to wake for.
std::optional<Clock::time_point> NamedObjectTable::next_deadline() const {
    std::optional<Clock::time_point> next;
    for (const Wait& w : waits_)
        if (w.deadline && (!next || *w.deadline < *next))
            next = w.deadline;
    return next;
}

std::vector<FinishedWait> NamedObjectTable::take_finished() {
    // Leaves finished_ empty, so each answer is handed out once.
    return std::exchange(finished_, {});
}

// The pointers do not own the objects; use the list before the next call that changes the table.
std::vector<const NamedObject*> NamedObjectTable::objects() const {
    std::vector<const NamedObject*> list;
    for (const auto& [name, o] : by_name_)
        list.push_back(o.get());
    return list;
}

// Searches without creating an entry, so asking about an unknown peer gives 0 and leaves the table
// unchanged.
std::size_t NamedObjectTable::handle_count(PeerId peer) const {
    auto p = peers_.find(peer);
    return p == peers_.end() ? 0 : p->second.handles.size();
}

std::size_t NamedObjectTable::waiting_count(PeerId peer) const {
    return std::size_t(
        std::count_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.peer == peer; }));
}

} // namespace device
