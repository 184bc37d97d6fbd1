/*
 * Implements the shared tag handle: copies point to one heap block and raise its count, moves pass
 * the pointer on and leave the source null, and the last handle released deletes the block. Only
 * the count is atomic, so threads should each use a handle of their own.
 */
#include "voice/voice_tag.h"

#include <utility>

namespace voice {

float default_tag_value() {
    return 0.2f;
}

VoiceTag::VoiceTag(std::array<TagVariant, kVariantCount> variants, float value)
    : block_(new Block) {
    block_->value = value;
    block_->variants = std::move(variants);
}

VoiceTag::VoiceTag(const VoiceTag& other) : block_(other.block_) {
    if (block_)
        block_->count.fetch_add(1, std::memory_order_relaxed);
}

VoiceTag::VoiceTag(VoiceTag&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

VoiceTag& VoiceTag::operator=(const VoiceTag& other) {
    // Taking the new reference first keeps self-assignment from freeing the block.
    Block* taken = other.block_;
    if (taken)
        taken->count.fetch_add(1, std::memory_order_relaxed);
    release();
    block_ = taken;
    return *this;
}

VoiceTag& VoiceTag::operator=(VoiceTag&& other) noexcept {
    // Without this test a self-move would release the block and leave the tag null.
    if (this != &other) {
        release();
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

VoiceTag::~VoiceTag() {
    release();
}

void VoiceTag::release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last handle. The
    // acquire-release order makes other threads' earlier use of the block finish before the
    // delete.
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block_;
    block_ = nullptr;
}

const TagVariant& VoiceTag::variant(int i) const {
    if (!block_ || i < 0 || i >= kVariantCount)
        return empty_variant();
    return block_->variants[i];
}

float VoiceTag::value() const {
    return block_ ? block_->value : 0.0f;
}

int32_t VoiceTag::use_count() const {
    return block_ ? block_->count.load(std::memory_order_relaxed) : 0;
}

} // namespace voice
