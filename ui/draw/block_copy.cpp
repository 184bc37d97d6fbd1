/*
 * Copies memory for drawing while asking the cache for data ahead of its use. The plain copy moves
 * one cursor through a byte head, a word lead, 64-byte and 32-byte loops and a short tail, so its
 * bulk writes to an aligned destination. The two compare copies share a template that writes a
 * word only where source and reference differ; a compile-time flag decides whether the reference
 * is brought up to date as well.
 */
#include "ui/draw/block_copy.h"

#include "ui/draw/preload.h"

#include <cstring>

namespace ui {
namespace {

constexpr std::size_t kWordsPerBlock = 16;

struct Cursor {
    unsigned char* d;
    const unsigned char* s;
    std::size_t n;

    void bytes(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            *d++ = *s++;
        n -= count;
    }
    // Whole words; the source may sit anywhere, the destination is word aligned.
    void words(std::size_t count_bytes) {
        std::memcpy(d, s, count_bytes);
        d += count_bytes;
        s += count_bytes;
        n -= count_bytes;
    }
};

} // namespace

void* copy_with_preload(void* destination, const void* source, std::size_t n) {
    Cursor c{static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source),
             n};
    const std::uintptr_t source_word =
        reinterpret_cast<std::uintptr_t>(source) & ~std::uintptr_t(3);
    preload(source_word);
    preload(source_word + 32);
    preload(source_word + 64);
    if (c.n <= 4) {
        c.bytes(c.n);
        return destination;
    }
    // Destination to a word boundary: two bytes, then one when still odd.
    if ((0 - reinterpret_cast<std::uintptr_t>(c.d)) & 2)
        c.bytes(2);
    // An address one past a word boundary takes both steps (1 to 3 to 4), one at 3 takes only this
    // one. More than four bytes remained before them, so at most three can be spent here.
    if (reinterpret_cast<std::uintptr_t>(c.d) & 1)
        c.bytes(1);

    // Words up to the next 32-byte boundary of the destination (or all whole words when fewer).
    std::size_t lead = 32 - (reinterpret_cast<std::uintptr_t>(c.d) & 28);
    // A destination ending in 0x14 gives a lead of 32 - 20 = 12 bytes. With only 10 bytes left it
    // becomes 10 & 28 = 8, and the tail takes the other two.
    if (lead > c.n)
        lead = c.n & 28;
    c.words(lead);

    // Tested only now because the byte head has moved the source along with the destination.
    const bool source_aligned = (reinterpret_cast<std::uintptr_t>(c.s) & 3) == 0;
    // Misaligned sources are assembled from neighbouring words and need more room ahead.
    const std::size_t big_loop_floor = source_aligned ? 128 : 160;
    // With an aligned source and 200 bytes left, two passes leave 72; the 32-byte loop then leaves
    // 8 for the tail.
    while (c.n >= big_loop_floor) {
        preload(c.s, 96);
        preload(c.s, 128);
        c.words(64);
    }
    if (!source_aligned && c.n > 128)
        preload(c.s, 128);
    while (c.n >= 32)
        c.words(32);
    c.words(c.n & ~std::size_t(3));
    c.bytes(c.n);
    return destination;
}

namespace {

template <bool Update, class Word>
void copy_changed(std::uint32_t* destination, const std::uint32_t* source, Word* reference,
                  std::size_t block_count) {
    if (block_count == 0)
        return;
    preload(source);
    preload(source, 32);
    preload(reference);
    preload(reference, 32);
    for (std::size_t block = 0; block < block_count; ++block) {
        preload(source, 64);
        preload(source, 96);
        preload(reference, 64);
        preload(reference, 96);
        for (std::size_t i = 0; i < kWordsPerBlock; ++i) {
            const std::uint32_t word = source[i];
            // The destination is never read, so where words are equal it must already hold the
            // reference's value.
            if (word != reference[i]) {
                destination[i] = word;
                // Without Update the reference is const, and this branch must not be compiled.
                if constexpr (Update)
                    reference[i] = word;
            }
        }
        destination += kWordsPerBlock;
        source += kWordsPerBlock;
        reference += kWordsPerBlock;
    }
}

} // namespace

void copy_changed_words(std::uint32_t* destination, const std::uint32_t* source,
                        const std::uint32_t* reference, std::size_t block_count) {
    copy_changed<false>(destination, source, reference, block_count);
}

void copy_changed_words_update(std::uint32_t* destination, const std::uint32_t* source,
                               std::uint32_t* reference, std::size_t block_count) {
    copy_changed<true>(destination, source, reference, block_count);
}

} // namespace ui
