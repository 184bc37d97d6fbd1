/*
 * Passes one name between processes through a named memory block. open() maps the block, write()
 * stores a byte count and the UTF-16 units low byte first, and read() or read_name() take them
 * back. Both readers go through stored_count(), so a count that does not fit the block is refused
 * before any text is touched.
 */
#include "foundation/exchange_buffer.h"

#include "platform/kernel.h"
#include "platform/mapping.h"

#include <cstring>

namespace os {

bool is_plain_macro_name(const std::u16string& name) {
    // The limit is in bytes: 258 characters make 516 and pass, 259 make 518 and fail.
    if (name.empty() || 2 * name.size() > kExchangeTextSize ||
        name.find(u"..") != std::u16string::npos)
        return false;
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            return false;
    return true;
}

void ExchangeBuffer::open(const char16_t* name, DWORD size) {
    close();
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (!mapping)
        return;
    // A length of 0 maps the whole block.
    view_ = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (view_)
        size_ = size;
    // The view keeps the block alive.
    CloseHandle(mapping);
}

bool ExchangeBuffer::stored_count(std::uint32_t& count) const {
    if (!view_ || size_ < 4)
        return false;
    const auto* in = static_cast<const unsigned char*>(view_);
    count = 0;
    // The count is built byte by byte, lowest first: 0A 00 00 00 gives 10, a name of five
    // characters.
    for (int i = 0; i < 4; ++i)
        count |= std::uint32_t(in[i]) << (8 * i);
    // The recorder writes whole UTF-16 names: anything else is no name.
    return count != 0 && count % 2 == 0 && count <= kExchangeTextSize &&
           4 + std::size_t(count) <= size_;
}

bool ExchangeBuffer::read(void* buffer, DWORD capacity) const {
    std::uint32_t count = 0;
    if (!stored_count(count) || count > capacity)
        return false;
    // The text starts after the four count bytes.
    std::memcpy(buffer, static_cast<const unsigned char*>(view_) + 4, count);
    return true;
}

std::u16string ExchangeBuffer::read_name() const {
    std::uint32_t count = 0;
    if (!stored_count(count))
        return u"";
    const auto* in = static_cast<const unsigned char*>(view_) + 4;
    std::u16string name(count / 2, u'\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] = char16_t(in[2 * i] | (in[2 * i + 1] << 8));
    return name;
}

bool ExchangeBuffer::write(const std::u16string& name) {
    const std::uint32_t bytes = std::uint32_t(2 * name.size());
    // The check comes before the first byte is stored, so a refused name leaves the old content
    // whole. An empty name passes and stores a count of 0, which the readers treat as no name.
    if (!view_ || 4 + std::size_t(bytes) > size_)
        return false;
    auto* out = static_cast<unsigned char*>(view_);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(bytes >> (8 * i));
    for (std::size_t i = 0; i < name.size(); ++i) {
        out[4 + 2 * i] = static_cast<unsigned char>(name[i] & 0xFF);
        out[5 + 2 * i] = static_cast<unsigned char>(name[i] >> 8);
    }
    return true;
}

void ExchangeBuffer::close() {
    if (view_)
        UnmapViewOfFile(view_);
    // Clearing both fields lets close() run again, as it does from open() and the destructor.
    view_ = nullptr;
    size_ = 0;
}

} // namespace os
