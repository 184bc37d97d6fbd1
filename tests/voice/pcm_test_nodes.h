#pragma once
// Pipeline ends for tests: buffers made in code, a consumer that keeps what it gets (and can be
// held inside a delivery), and a source that hands out a fixed list.
#include "voice/pcm_link.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace voice_test {

// `bytes` bytes counting up from `first`, in the given format.
inline voice::PcmBuffer counting_buffer(int bytes, uint8_t first = 0,
                                        voice::PcmFormat format = voice::kVoiceFormat) {
    liba::ByteBuffer data(bytes);
    uint8_t* p = data.detach();
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(first + i);
    return voice::PcmBuffer(data, format);
}

inline std::vector<uint8_t> bytes_of(const voice::PcmBuffer& buffer) {
    return std::vector<uint8_t>(buffer.data.data(), buffer.data.data() + buffer.size());
}

// Long enough never to be reached on a working build; only guards the test run against a hang.
inline constexpr auto kHangGuard = std::chrono::seconds(60);

class CollectingConsumer : public voice::PcmConsumer {
public:
    void on_data(const voice::PcmBuffer& buffer) override {
        std::unique_lock<std::mutex> guard(mutex_);
        received_.push_back(buffer);
        ++entered_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !held_; });
    }

    // Deliveries wait inside on_data until release().
    void hold() {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Waits until `count` deliveries have begun; false if the guard time ran out.
    bool wait_for(int count) {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, kHangGuard, [&] { return entered_ >= count; });
    }
    int count() {
        std::lock_guard<std::mutex> guard(mutex_);
        return entered_;
    }
    std::vector<voice::PcmBuffer> received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::vector<voice::PcmBuffer>(received_.begin(), received_.end());
    }
    std::vector<uint8_t> all_bytes() {
        std::vector<uint8_t> out;
        for (const auto& b : received()) {
            const auto part = bytes_of(b);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<voice::PcmBuffer> received_;
    int entered_ = 0;
    bool held_ = false;
};

class ListSource : public voice::PcmSource {
public:
    explicit ListSource(std::vector<voice::PcmBuffer> buffers = {})
        : buffers_(std::move(buffers)) {}
    voice::PcmBuffer get_data(int n) override {
        requests.push_back(n);
        if (buffers_.empty())
            return voice::PcmBuffer();
        voice::PcmBuffer out = buffers_.front();
        buffers_.erase(buffers_.begin());
        return out;
    }
    std::vector<int> requests;

private:
    std::vector<voice::PcmBuffer> buffers_;
};

} // namespace voice_test
