/*
 * Keeps one list of the process's menu bars behind one lock and answers the window engine's
 * question of which bar takes a key. Bars are added and removed by their windows' handles, and
 * route reads the same list once route_keys_to_bars has installed it.
 */
#include "bar_registry.h"

#include "../window/window_server.h"

#include "platform/keys.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::menubar {
namespace {

struct Entry {
    HWND bar;
    HWND owner;
    bool soft_keys;
    bool back_override = false;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> bars; // newest last
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// Runs under the window engine's lock: only the registry's own lock is taken here.
HWND route(HWND root, UINT vk) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The newest bar of the owner decides alone: if it does not want the key, older bars of that
    // owner are not asked. Null means that no bar takes the key.
    for (auto it = r.bars.rbegin(); it != r.bars.rend(); ++it) {
        if (it->owner != root)
            continue;
        if ((vk == VK_TSOFT1 || vk == VK_TSOFT2) && it->soft_keys)
            return it->bar;
        if (vk == VK_TBACK && it->back_override)
            return it->bar;
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool add_bar(HWND bar, HWND owner, bool soft_keys) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // A full list is left unchanged, and the caller learns it from the result.
    if (int(r.bars.size()) >= kMaxBars)
        return false;
    r.bars.push_back(Entry{bar, owner, soft_keys});
    return true;
}

void remove_bar(HWND bar) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.bars.erase(std::remove_if(r.bars.begin(), r.bars.end(),
                                [bar](const Entry& e) { return e.bar == bar; }),
                 r.bars.end());
}

void set_back_override(HWND bar, bool on) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (Entry& e : r.bars)
        if (e.bar == bar)
            e.back_override = on;
}

int bar_count() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return int(r.bars.size());
}

void route_keys_to_bars() {
    static std::once_flag once;
    // Installs the router once, even when several threads call at the same time.
    std::call_once(once, [] { window::set_key_router(&route); });
}

} // namespace platform::menubar
