#pragma once
// A use-counted holder: every copy shares the object and one heap count; the last release
// deletes the object. The count changes atomically, so copies may live on any thread.
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace ui {

template <class T>
class SharedHolder {
public:
    // Adopts the object (none is allowed and still gets a count).
    explicit SharedHolder(T* object = nullptr)
        : object_(object), count_(new (std::nothrow) std::atomic<std::int32_t>(0)) {
        if (count_) {
            count_->fetch_add(1, std::memory_order_relaxed);
        } else {
            delete object_; // nothing could own it
            object_ = nullptr;
        }
    }
    SharedHolder(const SharedHolder& other) : object_(other.object_), count_(other.count_) {
        if (count_)
            count_->fetch_add(1, std::memory_order_relaxed);
    }
    SharedHolder& operator=(const SharedHolder& other) {
        SharedHolder copy(other);
        swap(copy);
        return *this;
    }
    ~SharedHolder() { release(); }

    // Gives up this holder's use; the last one deletes the object and the count.
    void release() {
        if (count_ && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete object_;
            delete count_;
        }
        object_ = nullptr;
        count_ = nullptr;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // The number of holders sharing the object; 0 after release.
    std::int32_t use_count() const { return count_ ? count_->load(std::memory_order_relaxed) : 0; }

    void swap(SharedHolder& other) noexcept {
        std::swap(object_, other.object_);
        std::swap(count_, other.count_);
    }

private:
    T* object_;
    std::atomic<std::int32_t>* count_;
};

} // namespace ui
