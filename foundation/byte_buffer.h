#pragma once
// A reference-counted, copy-on-write byte block seen through an offset and a length. Copies share
// the block (also between threads); bytes are written only through detach().
#include <cstddef>
#include <cstdint>

namespace liba {

class ByteBuffer {
public:
    ByteBuffer();
    explicit ByteBuffer(int size);
    ByteBuffer(int size, const void* data);
    ByteBuffer(const ByteBuffer& other);
    // A view of part of `other`; callers stay inside it.
    ByteBuffer(const ByteBuffer& other, int offset, int length);
    ByteBuffer& operator=(const ByteBuffer& other);
    ~ByteBuffer();

    int size() const { return length_; }
    const std::uint8_t* data() const;
    // A writable pointer to the view; the block is copied first when it is shared.
    std::uint8_t* detach();
    // Copies as much of `other` as fits from `offset` on; returns the count. Never grows.
    int copy_in(int offset, const ByteBuffer& other);
    void release();

    struct Rep;

private:
    Rep* rep_;
    int offset_;
    int length_;
};

} // namespace liba
