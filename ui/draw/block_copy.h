#pragma once
// Block copies for the screen path: a memcpy that aligns the destination and asks the cache for
// the source two lines ahead, and copies that touch the destination only where a 32-bit word
// changed against a reference.
#include <cstddef>
#include <cstdint>

namespace ui {

// Copies n bytes (the blocks must not overlap); returns destination.
void* copy_with_preload(void* destination, const void* source, std::size_t n);

// For each 64-byte block (16 words), the source words that differ from the reference word at the
// same place are written to the destination; equal words leave it untouched. A block count of 0
// does nothing.
void copy_changed_words(std::uint32_t* destination, const std::uint32_t* source,
                        const std::uint32_t* reference, std::size_t block_count);
// The same, and every changed word is written to the reference too, which ends equal to the
// source.
void copy_changed_words_update(std::uint32_t* destination, const std::uint32_t* source,
                               std::uint32_t* reference, std::size_t block_count);

} // namespace ui
