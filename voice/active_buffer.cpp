#include "voice/active_buffer.h"

#include "foundation/log.h"

#include "platform/memory.h"

namespace voice {

ActiveBuffer::ActiveBuffer() {
    start();
}

ActiveBuffer::~ActiveBuffer() {
    request_termination();
    wake();
    wait_termination(-1);
    os::ScopeLock guard(&lock());
    queue_.clear();
    queued_ = 0;
}

bool ActiveBuffer::is_valid() {
    os::ScopeLock guard(&lock());
    return valid_;
}

int ActiveBuffer::queued_bytes() {
    os::ScopeLock guard(&lock());
    return queued_;
}

void ActiveBuffer::on_data(const PcmBuffer& buffer) {
    os::ScopeLock guard(&lock());
    if (!valid_)
        return;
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
    wake();
}

void ActiveBuffer::wake() {
    {
        std::lock_guard<std::mutex> guard(wake_lock_);
        wake_pending_ = true;
    }
    wake_signal_.notify_one();
}

void ActiveBuffer::run() {
    while (!termination_requested()) {
        PcmBuffer next;
        bool taken = false;
        {
            os::ScopeLock guard(&lock());
            if (!queue_.empty()) {
                next = queue_.front();
                queue_.pop_front();
                queued_ -= next.size();
                taken = true;
            }
        }
        if (taken) {
            // Without the queue's lock, so a slow consumer never holds up the pushing thread.
            feed_consumer(next);
            continue;
        }
        std::unique_lock<std::mutex> guard(wake_lock_);
        wake_signal_.wait(guard, [this] { return wake_pending_ || termination_requested(); });
        wake_pending_ = false;
    }
}

} // namespace voice
