#pragma once
// The process-wide cache of platform fonts by description: one font per distinct description.
// The map exists exactly while at least one font handle does; an entry exists while a handle
// points at it.
#include "ui/draw/font_desc.h"

#include <map>
#include <memory>

namespace ui {

class FontRep;

struct FontEntry {
    int use_count = 0;
    std::unique_ptr<FontRep> rep;
};

class FontCache {
public:
    using Map = std::map<FontDesc, FontEntry>;
    using Entry = Map::value_type;

    // Every font handle is a user for its whole life.
    static void add_user();
    static void remove_user();

    // Finds the description or creates its font (a failed creation is kept, not retried, while
    // referenced); the entry's use count goes up by one.
    static Entry* get(const FontDesc& desc);
    // The use count goes down by one; at 0 the font is deleted and the entry erased.
    static void release(Entry* entry);

    // For tests: whether the map exists, and how many fonts it holds.
    static bool exists();
    static std::size_t size();
};

} // namespace ui
