#pragma once
// The process-wide cache of pictures by (path, scale). The map exists exactly while at least one
// picture reference does; an entry exists while a reference points at it.
#include <map>
#include <memory>
#include <string>

namespace ui {

class BitmapRep;

struct PictureKey {
    std::u16string path; // compared character by character: letter case counts
    int scale = 1;

    friend bool operator<(const PictureKey& a, const PictureKey& b) {
        if (a.scale != b.scale)
            return a.scale < b.scale;
        return a.path < b.path;
    }
};

struct PictureEntry {
    int use_count = 0;
    std::unique_ptr<BitmapRep> rep;
};

class PictureCache {
public:
    using Map = std::map<PictureKey, PictureEntry>;
    using Entry = Map::value_type;

    // Every picture reference is a user for its whole life.
    static void add_user();
    static void remove_user();

    // Finds the key or loads a picture for it (a failed load is kept, not retried, while
    // referenced); the entry's use count goes up by one.
    static Entry* acquire(const std::u16string& path, int scale);
    // The use count goes down by one; at 0 the picture and its bitmaps are freed.
    static void release(Entry* entry);

    // For tests: whether the map exists, and how many pictures it holds.
    static bool exists();
    static std::size_t size();
};

} // namespace ui
