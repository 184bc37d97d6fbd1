/*
 * Shares one BitmapRep among the references to the same path and scale. A user must be registered
 * before acquire and stay until after release, since both use the map without a null test.
 */
#include "ui/draw/picture_cache.h"

#include "ui/draw/bitmap_rep.h"

namespace ui {
namespace {

// UI thread only: no locks.
int g_users = 0;
PictureCache::Map* g_map = nullptr;

} // namespace

void PictureCache::add_user() {
    if (g_users++ == 0)
        g_map = new Map;
}

void PictureCache::remove_user() {
    if (--g_users == 0) {
        delete g_map;
        g_map = nullptr;
    }
}

PictureCache::Entry* PictureCache::acquire(const std::u16string& path, int scale) {
    PictureKey key{path, scale};
    auto it = g_map->find(key);
    if (it == g_map->end()) {
        PictureEntry entry;
        entry.rep = std::make_unique<BitmapRep>(path, scale);
        it = g_map->emplace(std::move(key), std::move(entry)).first;
    }
    it->second.use_count++;
    return &*it;
}

void PictureCache::release(Entry* entry) {
    // The entry pointer is not an iterator, so the node is found again by its key; erasing it
    // destroys the BitmapRep through its unique_ptr.
    if (--entry->second.use_count == 0)
        g_map->erase(g_map->find(entry->first));
}

bool PictureCache::exists() {
    return g_map != nullptr;
}

std::size_t PictureCache::size() {
    return g_map ? g_map->size() : 0;
}

} // namespace ui
