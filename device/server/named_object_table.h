#pragma once
// The handheld's named kernel objects, shared by every program of the device: mutexes owned by a
// thread (recursive, abandoned when the thread or its process ends), manual- and auto-reset
// events, and paging-file backed mappings. Each program has its own handles; an object ends with
// the last handle to it. Waits are decided here, time-outs included.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace device {

using PeerId = std::uint64_t;
using Clock = std::chrono::steady_clock;

enum class ObjectKind { mutex, event, mapping };

struct NamedObject {
    NamedObject(ObjectKind kind, std::u16string name) : kind(kind), name(std::move(name)) {}
    ~NamedObject();
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    const ObjectKind kind;
    const std::u16string name;
    std::uint32_t handles = 0;
    // mutex: no owner while owner_peer is 0
    PeerId owner_peer = 0;
    std::uint32_t owner_thread = 0;
    std::uint32_t recursion = 0;
    bool abandoned = false;
    // event
    bool manual_reset = false;
    bool signalled = false;
    // mapping
    int fd = -1;
    std::uint64_t size = 0;
    std::uint32_t protection = 0;
};

struct CreateResult {
    std::uint32_t error = 0;
    std::uint32_t handle = 0;
    bool existed = false;
    const NamedObject* object = nullptr;
};

// A wait that has its answer, to be sent to the program that asked.
struct FinishedWait {
    PeerId peer;
    std::uint32_t request;
    std::uint32_t result;
    std::uint32_t error;
    std::uint32_t mutexes_taken;
};

class NamedObjectTable {
public:
    CreateResult create_mutex(PeerId peer, std::uint32_t thread, bool initial_owner,
                              const std::u16string& name);
    // An existing event or mutex only: ERROR_FILE_NOT_FOUND when none has the name.
    CreateResult open_event(PeerId peer, const std::u16string& name);
    CreateResult open_mutex(PeerId peer, const std::u16string& name);
    CreateResult create_event(PeerId peer, bool manual_reset, bool initial_state,
                              const std::u16string& name);
    CreateResult create_mapping(PeerId peer, std::uint32_t protection, std::uint64_t size,
                                const std::u16string& name);
    // Error codes; 0 on success.
    std::uint32_t release_mutex(PeerId peer, std::uint32_t handle, std::uint32_t thread);
    std::uint32_t modify_event(PeerId peer, std::uint32_t handle, std::uint32_t function);

    // Answers at once, or keeps the wait until a change or its time-out finishes it.
    std::optional<FinishedWait> wait(PeerId peer, std::uint32_t request, std::uint32_t thread,
                                     bool wait_all, std::uint32_t milliseconds,
                                     const std::vector<std::uint32_t>& handles,
                                     Clock::time_point now);

    void close_handle(PeerId peer, std::uint32_t handle);
    // The thread's mutexes are abandoned.
    void thread_ended(PeerId peer, std::uint32_t thread);
    // A program went away: its waits end, its mutexes are abandoned, its handles closed.
    void peer_gone(PeerId peer);
    // Finishes the waits whose time-out has passed.
    void expire(Clock::time_point now);
    std::optional<Clock::time_point> next_deadline() const;
    // Waits finished by the calls above since the last take.
    std::vector<FinishedWait> take_finished();

    // Live objects in name order.
    std::vector<const NamedObject*> objects() const;
    std::size_t handle_count(PeerId peer) const;
    std::size_t waiting_count(PeerId peer) const;

private:
    struct Wait {
        PeerId peer;
        std::uint32_t request;
        std::uint32_t thread;
        bool wait_all;
        std::vector<std::shared_ptr<NamedObject>> objects;
        std::optional<Clock::time_point> deadline;
    };
    struct PeerHandles {
        std::uint32_t next = 1;
        std::unordered_map<std::uint32_t, std::shared_ptr<NamedObject>> handles;
    };

    using Maker = std::function<std::shared_ptr<NamedObject>(std::uint32_t& error)>;
    CreateResult open_or_create(PeerId peer, ObjectKind kind, const std::u16string& name,
                                const Maker& make);
    std::uint32_t add_handle(PeerId peer, const std::shared_ptr<NamedObject>& object);
    std::shared_ptr<NamedObject> lookup(PeerId peer, std::uint32_t handle) const;
    void drop_reference(const std::shared_ptr<NamedObject>& object);
    bool try_finish(const Wait& wait, FinishedWait& finished);
    void abandon_owned(PeerId peer, const std::uint32_t* thread);
    void settle();

    std::map<std::u16string, std::shared_ptr<NamedObject>> by_name_;
    std::unordered_map<PeerId, PeerHandles> peers_;
    std::list<Wait> waits_;
    std::vector<FinishedWait> finished_;
};

} // namespace device
