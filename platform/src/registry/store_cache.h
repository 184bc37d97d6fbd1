#pragma once
// Connections to registry databases. Each thread keeps its own connection per database file, so
// the frequent reads take no lock and do no schema work; a thread's connections close when it
// ends. A file replaced or removed behind a connection is noticed, when asked to check, and
// opened afresh.
#include "registry_store.h"

#include <memory>
#include <string>

namespace platform::registry {

// The registry database of the current device root: the thread's copy, kept until the root
// changes, or `spare` filled when the thread's copy is already gone (at thread end).
const std::string& current_registry_path(std::string& spare);

// A store for the length of one call: the thread's cached connection, or one of its own when the
// thread's cache is already gone (at thread end).
class StoreLease {
public:
    StoreLease() = default;
    explicit StoreLease(Store* cached) : store_(cached) {}
    explicit StoreLease(std::unique_ptr<Store> owned)
        : store_(owned.get()), owned_(std::move(owned)) {}
    explicit operator bool() const { return store_ != nullptr; }
    Store* operator->() const { return store_; }

private:
    Store* store_ = nullptr;
    std::unique_ptr<Store> owned_;
};

// The store of the database at `path`; empty with `error` set when it cannot be opened. With
// `check_file`, a cached connection is first checked to be still on the file named `path`.
StoreLease lease_store(const std::string& path, bool check_file, LONG& error);

} // namespace platform::registry
