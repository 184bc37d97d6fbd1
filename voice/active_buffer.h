#pragma once
// Decouples a pushing thread (the recorder's) from a slow consumer: buffers are queued and handed
// on, in arrival order, by a worker thread of the buffer's own. A consumer that falls too far
// behind, or a machine short of memory, makes the buffer refuse audio for the rest of its life.
#include "voice/pcm_link.h"

#include "foundation/thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace voice {

class ActiveBuffer : public PcmConsumer, public PcmSource, public os::Thread {
public:
    // Above this many queued bytes the buffer stops accepting audio for good.
    static constexpr int kMaxQueuedBytes = 10000000;
    // At or below this much free physical memory it stops accepting audio for good.
    static constexpr DWORD kMinFreeMemory = 999999;

    ActiveBuffer();
    // Stops the worker (after a delivery in progress) and frees what is still queued.
    ~ActiveBuffer() override;

    void on_data(const PcmBuffer& buffer) override;
    // This node only pushes.
    PcmBuffer get_data(int n) override { return PcmBuffer(); }

    // False once the buffer has refused audio.
    bool is_valid();
    int queued_bytes();

protected:
    void run() override;

private:
    void wake();

    // The queue has a lock of its own, not the consumer's: the pushing thread holds that one for
    // the whole delivery, and the worker it wakes would at once wait for it.
    std::mutex queue_lock_;
    std::deque<PcmBuffer> queue_;
    int queued_ = 0;
    bool valid_ = true;

    // The worker sleeps on this; a wake-up that comes before it sleeps stays pending.
    std::condition_variable wake_signal_;
    bool wake_pending_ = false;
};

} // namespace voice
