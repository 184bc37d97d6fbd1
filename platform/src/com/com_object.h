#pragma once
// Building blocks of the platform's COM objects.
#include "platform/com.h"

#include <atomic>
#include <new>

namespace platform::com {

// Counts references for interface I; the object deletes itself when the last one goes.
template <class I>
class RefCounted : public I {
public:
    ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
    ULONG Release() override {
        const ULONG left = refs_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// Runs the body of an interface method; no exception leaves the object.
template <class Body>
HRESULT guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace platform::com
