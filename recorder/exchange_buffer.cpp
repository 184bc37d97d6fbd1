/*
 * Maps a named block of shared memory for the object's lifetime, in which write() replaces the
 * length-prefixed name; a failed mapping leaves the view null, and write() then returns 0.
 */
#include "recorder/exchange_buffer.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

namespace stepcaster {

ExchangeBuffer::ExchangeBuffer(const char16_t* name, DWORD size) {
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!mapping)
        return;
    view_ = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (view_)
        size_ = size;
    // The view keeps the mapping alive once its handle is closed.
    CloseHandle(mapping);
}

ExchangeBuffer::~ExchangeBuffer() {
    if (view_)
        UnmapViewOfFile(view_);
}

int ExchangeBuffer::write(const std::u16string& name) {
    const std::uint32_t bytes = std::uint32_t(2 * name.size());
    // In a block of 520 bytes, 258 characters just fit: 4 + 516.
    if (!view_ || 4 + std::size_t(bytes) > size_)
        return 0;
    auto* out = static_cast<unsigned char*>(view_);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(bytes >> (8 * i));
    for (std::size_t i = 0; i < name.size(); ++i) {
        out[4 + 2 * i] = static_cast<unsigned char>(name[i] & 0xFF);
        out[5 + 2 * i] = static_cast<unsigned char>(name[i] >> 8);
    }
    return 1;
}

} // namespace stepcaster
