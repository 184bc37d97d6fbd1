/*
 * Moves audio from the pushing thread to a worker through a locked queue. on_data checks the
 * limits, appends the buffer and signals; run takes one buffer at a time and passes it to
 * feed_consumer. The byte count, the validity flag and the pending wake-up share the queue's lock.
 */
#include "voice/active_buffer.h"

#include "foundation/log.h"

#include "platform/memory.h"

namespace voice {

ActiveBuffer::ActiveBuffer() {
    start();
}

ActiveBuffer::~ActiveBuffer() {
    // The request comes before the wake-up, so the woken worker sees it and leaves its loop; the
    // queue is cleared after the worker has ended.
    request_termination();
    wake();
    wait_termination(-1);
    std::lock_guard<std::mutex> guard(queue_lock_);
    queue_.clear();
    queued_ = 0;
}

bool ActiveBuffer::is_valid() {
    std::lock_guard<std::mutex> guard(queue_lock_);
    return valid_;
}

int ActiveBuffer::queued_bytes() {
    std::lock_guard<std::mutex> guard(queue_lock_);
    return queued_;
}

void ActiveBuffer::on_data(const PcmBuffer& buffer) {
    {
        std::lock_guard<std::mutex> guard(queue_lock_);
        if (!valid_)
            return;
        // Tested before the new buffer is added, so the total can pass the limit by one buffer.
        // Audio queued earlier is still delivered after the refusal.
        if (queued_ > kMaxQueuedBytes) {
            valid_ = false;
            os::log_stream() << "ActiveBuffer::invalid1 size=" << queued_ << "\n";
            return;
        }
        MEMORYSTATUS status{};
        status.dwLength = sizeof status;
        GlobalMemoryStatus(&status);
        if (status.dwAvailPhys <= kMinFreeMemory) {
            valid_ = false;
            os::log_stream() << "ActiveBuffer::invalid2 status.dwAvailPhys="
                             << static_cast<unsigned>(status.dwAvailPhys) << "\n";
            return;
        }
        queue_.push_back(buffer);
        queued_ += buffer.size();
        wake_pending_ = true;
    }
    // After letting go of the queue's lock, which the worker takes first thing.
    wake_signal_.notify_one();
}

void ActiveBuffer::wake() {
    {
        std::lock_guard<std::mutex> guard(queue_lock_);
        wake_pending_ = true;
    }
    wake_signal_.notify_one();
}

void ActiveBuffer::run() {
    while (!termination_requested()) {
        PcmBuffer next;
        {
            std::unique_lock<std::mutex> guard(queue_lock_);
            if (queue_.empty()) {
                // The flag keeps a signal sent before the wait from being lost. One left over from
                // a buffer already taken costs just an extra pass.
                wake_signal_.wait(guard,
                                  [this] { return wake_pending_ || termination_requested(); });
                wake_pending_ = false;
                continue;
            }
            next = queue_.front();
            queue_.pop_front();
            queued_ -= next.size();
        }
        // Without the queue's lock, so a slow consumer never holds up the pushing thread.
        feed_consumer(next);
    }
}

} // namespace voice
