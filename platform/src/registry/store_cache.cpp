#include "store_cache.h"

#include "../files/device_root.h"
#include "../files/host_files.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace platform::registry {
namespace {

// Enough for a program's one registry; tests that switch device roots push old ones out.
constexpr std::size_t kMaxCachedStores = 4;

struct Entry {
    std::string path;
    // A path-only descriptor of the file the connection was opened on: it is no longer at `path`
    // once it has no name left (removed, or another file renamed over it), found without walking
    // the path again. Being path-only, closing it never drops the connections' file locks.
    UniqueFd file;
    std::unique_ptr<Store> store;
};

struct Cache {
    std::vector<Entry> entries;
    // The registry's path for the device root of `root_generation`.
    std::string registry_path;
    std::uint64_t root_generation = 0;
    ~Cache();
};

constinit thread_local bool t_cache_gone = false;
thread_local Cache t_cache;

Cache::~Cache() {
    t_cache_gone = true;
}

// A connection must not be used or closed in a forked child: closing it would drop the child's
// own locks on the file. The child sets them aside for good.
std::vector<Store*>& set_aside() {
    static auto* stores = new std::vector<Store*>;
    return *stores;
}

void forget_after_fork() {
    if (t_cache_gone)
        return;
    for (Entry& entry : t_cache.entries)
        set_aside().push_back(entry.store.release());
    t_cache.entries.clear();
}

bool still_same_file(const Entry& entry) {
    struct stat st;
    return fstat(entry.file.get(), &st) == 0 && st.st_nlink > 0;
}

} // namespace

const std::string& current_registry_path(std::string& spare) {
    const std::uint64_t generation = device_root_generation();
    std::string& path = t_cache_gone ? spare : t_cache.registry_path;
    if (t_cache_gone || path.empty() || t_cache.root_generation != generation) {
        path = device_private_dir() + "/registry.db";
        if (!t_cache_gone)
            t_cache.root_generation = generation;
    }
    return path;
}

StoreLease lease_store(const std::string& path, bool check_file, LONG& error) {
    error = ERROR_SUCCESS;
    if (t_cache_gone) {
        std::unique_ptr<Store> store = Store::open(path, error);
        return StoreLease(std::move(store));
    }
    static std::once_flag fork_handler;
    std::call_once(fork_handler, [] { pthread_atfork(nullptr, nullptr, forget_after_fork); });

    std::vector<Entry>& entries = t_cache.entries;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& entry) { return entry.path == path; });
    if (found != entries.end()) {
        if (!found->store->broken() && (!check_file || still_same_file(*found))) {
            std::rotate(entries.begin(), found, found + 1);
            return StoreLease(entries.front().store.get());
        }
        entries.erase(found);
    }

    std::unique_ptr<Store> store = Store::open(path, error);
    if (!store)
        return StoreLease();
    UniqueFd file(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (file.get() < 0)
        return StoreLease(std::move(store));
    entries.insert(entries.begin(), Entry{path, std::move(file), std::move(store)});
    if (entries.size() > kMaxCachedStores)
        entries.pop_back();
    return StoreLease(entries.front().store.get());
}

} // namespace platform::registry
