/*
 * Implements a byte buffer whose copies share one reference-counted block. Each buffer is a view,
 * an offset and a length, onto its block, so copies and slices cost no byte copying. Writers go
 * through detach, which first gives the buffer a block of its own if others share it. The count is
 * atomic, but a single ByteBuffer object has no lock.
 */
#include "foundation/byte_buffer.h"

#include <atomic>
#include <cstring>
#include <new>

namespace liba {

struct ByteBuffer::Rep {
    std::atomic<std::int32_t> count;
    std::uint8_t* bytes;
    int size;
};

namespace {

// The new block already counts one owner, the caller. Its bytes are not initialised, and the extra
// one means that even size 0 has a real address.
ByteBuffer::Rep* make_rep(int size) {
    if (size < 0)
        size = 0;
    auto* rep = new ByteBuffer::Rep;
    rep->count.store(1);
    rep->bytes = new std::uint8_t[std::size_t(size) + 1];
    rep->size = size;
    return rep;
}

} // namespace

ByteBuffer::ByteBuffer() : rep_(make_rep(0)), offset_(0), length_(0) {}

ByteBuffer::ByteBuffer(int size) : rep_(make_rep(size)), offset_(0), length_(size < 0 ? 0 : size) {}

ByteBuffer::ByteBuffer(int size, const void* data) : ByteBuffer(size) {
    if (length_ > 0 && data)
        std::memcpy(rep_->bytes, data, std::size_t(length_));
}

ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : rep_(other.rep_), offset_(other.offset_), length_(other.length_) {
    if (rep_)
        rep_->count.fetch_add(1);
}

// The offset is relative to the other view, so slices of slices add up. Nothing is clamped: the
// caller must keep offset and length within `other`.
ByteBuffer::ByteBuffer(const ByteBuffer& other, int offset, int length)
    : rep_(other.rep_), offset_(other.offset_ + offset), length_(length) {
    if (rep_)
        rep_->count.fetch_add(1);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    Rep* incoming = other.rep_;
    // The new reference is taken before the old one is dropped; in a self-assignment the block
    // would otherwise be freed while still needed.
    if (incoming)
        incoming->count.fetch_add(1);
    int offset = other.offset_;
    int length = other.length_;
    release();
    rep_ = incoming;
    offset_ = offset;
    length_ = length;
    return *this;
}

ByteBuffer::~ByteBuffer() {
    release();
}

void ByteBuffer::release() {
    // fetch_sub returns the count before the decrement, so 1 means this was the last owner.
    if (rep_ && rep_->count.fetch_sub(1) == 1) {
        delete[] rep_->bytes;
        delete rep_;
    }
    rep_ = nullptr;
}

const std::uint8_t* ByteBuffer::data() const {
    return rep_ ? rep_->bytes + offset_ : nullptr;
}

std::uint8_t* ByteBuffer::detach() {
    if (!rep_)
        rep_ = make_rep(0), offset_ = 0, length_ = 0;
    if (rep_->count.load() != 1) {
        // Only the visible part is copied: a 3-byte view at offset 4 of a 10-byte block becomes a
        // 3-byte block with offset 0.
        Rep* copy = make_rep(length_);
        if (length_ > 0)
            std::memcpy(copy->bytes, rep_->bytes + offset_, std::size_t(length_));
        release();
        rep_ = copy;
        offset_ = 0;
    }
    return rep_->bytes + offset_;
}

int ByteBuffer::copy_in(int offset, const ByteBuffer& other) {
    // An offset at or beyond the end copies nothing.
    if (offset < 0 || offset >= length_)
        return 0;
    // The buffer never grows: 4 bytes copied to offset 3 of a 5-byte buffer are cut to 2.
    int count = other.length_ < length_ - offset ? other.length_ : length_ - offset;
    if (count <= 0)
        return 0;
    // The extra reference also makes detach copy when both share a block, so the source bytes stay
    // unchanged during the move.
    ByteBuffer source(other); // keeps the source alive if `other` is this very buffer
    std::uint8_t* target = detach();
    std::memmove(target + offset, source.data(), std::size_t(count));
    return count;
}

} // namespace liba
