#pragma once
// A voice template: three feature variants of one training recording (frame hops 384, 406 and
// 362 samples) and an acceptance value, shared by reference-counted handles. Stored in ".tag"
// files.
#include "voice/tag_variant.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace liba {
class ResourceReader;
class ResourceWriter;
} // namespace liba

namespace voice {

inline constexpr int kVariantCount = 3;

// Acceptance value of every newly trained tag.
float default_tag_value();

class VoiceTag {
public:
    // The null tag: never matches, value 0, every variant the empty variant.
    VoiceTag() = default;
    // A tag with reference count 1 that takes over the variants' arrays.
    VoiceTag(std::array<TagVariant, kVariantCount> variants, float value);

    VoiceTag(const VoiceTag& other);
    VoiceTag(VoiceTag&& other) noexcept;
    VoiceTag& operator=(const VoiceTag& other);
    VoiceTag& operator=(VoiceTag&& other) noexcept;
    ~VoiceTag();

    bool is_null() const { return block_ == nullptr; }
    // Variant i of 0..2; the empty variant for a null tag or another index.
    const TagVariant& variant(int i) const;
    // The acceptance value; 0 for a null tag.
    float value() const;
    // Handles sharing this tag, 0 for a null tag.
    int32_t use_count() const;

    // Writes the tag file through `writer`; true only when every byte was written. The caller
    // opens and closes the file.
    bool save(liba::ResourceWriter& writer) const;
    // Reads a tag file. A file that does not open, or whose contents are not a sound tag, gives
    // the null tag; a damaged file is logged.
    static VoiceTag load(const std::u16string& path);
    static VoiceTag load(liba::ResourceReader& reader);

private:
    struct Block {
        std::atomic<int32_t> count{1};
        float value = 0;
        std::array<TagVariant, kVariantCount> variants;
    };

    void release();

    Block* block_ = nullptr;
};

} // namespace voice
