// Message waits that also watch descriptors: a thread with sources polls them and its eventfd
// instead of waiting on its condition, and pumps what became ready before it looks at its queue.
#include "../kernel/clock.h"
#include "engine.h"
#include "queue_source.h"

#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::window {

Queue::~Queue() {
    if (wake_fd >= 0)
        ::close(wake_fd);
}

void wake_polling(Queue& queue) {
    if (queue.polling.load())
        signal_wake_descriptor(queue.wake_fd);
}

void wait_with_sources_locked(Lock& lock, Queue& queue, std::optional<std::uint64_t> deadline_ms) {
    int timeout = -1;
    if (deadline_ms && !test_clock_active()) {
        const std::uint64_t now = now_ms();
        if (*deadline_ms <= now)
            return;
        timeout = static_cast<int>(std::min<std::uint64_t>(*deadline_ms - now, 1u << 30));
    }
    // Kept alive by this wait: a source removed meanwhile may still be pumped once.
    const std::vector<std::shared_ptr<QueueSource>> sources = queue.sources;
    std::vector<pollfd> fds(sources.size() + 1);
    fds[0] = pollfd{queue.wake_fd, POLLIN, 0};
    for (std::size_t i = 0; i < sources.size(); ++i)
        fds[i + 1] = pollfd{sources[i]->descriptor(), POLLIN, 0};
    queue.waiting = true;
    queue.polling.store(true);
    add_waiter_condition_locked(queue.changed, queue.wake_fd);
    lock.unlock();
    int ready = ::poll(fds.data(), fds.size(), timeout);
    // Before the pumps, whose notices to this queue then write no wake for a poll that is over:
    // the caller looks at the queue next anyway.
    queue.polling.store(false);
    if (ready < 0)
        ready = 0;
    std::uint64_t count = 0;
    if (fds[0].revents && ::read(queue.wake_fd, &count, sizeof count) < 0) {
        // Nothing to take: another reading emptied it, and a change makes it readable again.
    }
    // Pumped without the lock: a source hands its notices to queues, which takes it.
    for (std::size_t i = 0; ready > 0 && i < sources.size(); ++i)
        if (fds[i + 1].revents)
            sources[i]->pump();
    lock.lock();
    remove_waiter_condition_locked(queue.changed);
    queue.waiting = false;
}

bool add_queue_source(DWORD thread, std::shared_ptr<QueueSource> source) {
    Lock lock(engine_mutex());
    QueuePtr queue = engine().queue_of(thread);
    if (!queue || !queue->alive)
        return false;
    if (queue->wake_fd < 0) {
        queue->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (queue->wake_fd < 0)
            return false;
    }
    queue->sources.push_back(std::move(source));
    // A wait on the condition turns into a poll that watches the new source.
    wake_queue_locked(*queue);
    return true;
}

void remove_queue_source(DWORD thread, const QueueSource* source) {
    Lock lock(engine_mutex());
    QueuePtr queue = engine().queue_of(thread);
    if (!queue)
        return;
    auto& list = queue->sources;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == source; }),
        list.end());
    wake_queue_locked(*queue);
}

} // namespace platform::window
