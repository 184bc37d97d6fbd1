/*
 * ScopeLock enters the lock when constructed and leaves it when destroyed, so an early return or
 * an exception also releases it.
 */
#pragma once
// In-process locks: a recursive critical section and its scope guard.
#include "platform/kernel.h"

namespace os {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void lock();
    void unlock();

private:
    CRITICAL_SECTION* section_;
};

class ScopeLock {
public:
    // The section is borrowed: it must not be null and must outlive the guard.
    explicit ScopeLock(CriticalSection* section) : section_(section) { section_->lock(); }
    ~ScopeLock() { section_->unlock(); }
    ScopeLock(const ScopeLock&) = delete;
    ScopeLock& operator=(const ScopeLock&) = delete;

private:
    CriticalSection* section_;
};

} // namespace os
