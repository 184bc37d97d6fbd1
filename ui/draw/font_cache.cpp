/*
 * Counts handles and font uses separately. add_user must come before the first get and the
 * matching remove_user after the last release, because both use the map without a null test.
 */
#include "ui/draw/font_cache.h"

#include "ui/draw/font_rep.h"

namespace ui {
namespace {

// UI thread only: no locks.
int g_users = 0;
FontCache::Map* g_map = nullptr;

} // namespace

void FontCache::add_user() {
    if (g_users++ == 0)
        g_map = new Map;
}

void FontCache::remove_user() {
    if (--g_users == 0) {
        delete g_map;
        g_map = nullptr;
    }
}

FontCache::Entry* FontCache::get(const FontDesc& desc) {
    auto it = g_map->find(desc);
    if (it == g_map->end()) {
        FontEntry entry;
        entry.rep = std::make_unique<FontRep>(desc);
        it = g_map->emplace(desc, std::move(entry)).first;
    }
    it->second.use_count++;
    // Map nodes stay put when other entries come or go, so this pointer holds until release erases
    // the entry.
    return &*it;
}

void FontCache::release(Entry* entry) {
    if (--entry->second.use_count == 0)
        g_map->erase(g_map->find(entry->first));
}

bool FontCache::exists() {
    return g_map != nullptr;
}

std::size_t FontCache::size() {
    return g_map ? g_map->size() : 0;
}

} // namespace ui
