#pragma once
// The shared block "ZarniStepcaster_ExchangeBuffer" through which the macro recorder hands the
// main program the name of the macro just saved: a u32 byte count, then the name in UTF-16
// without a terminator. The recorder writes it before it sets its end event, so neither side
// needs a lock.
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace os {

inline constexpr const char16_t* kExchangeName = u"ZarniStepcaster_ExchangeBuffer";
inline constexpr DWORD kExchangeSize = 520;
// The text area after the count.
inline constexpr DWORD kExchangeTextSize = kExchangeSize - 4;

// A name that makes a file of the recorder's folder and nothing else: not empty, at most what
// the block holds, no ".." and none of \ / : * ? " < > | or a control character.
bool is_plain_macro_name(const std::u16string& name);

class ExchangeBuffer {
public:
    ExchangeBuffer() = default;
    ~ExchangeBuffer() { close(); }
    ExchangeBuffer(const ExchangeBuffer&) = delete;
    ExchangeBuffer& operator=(const ExchangeBuffer&) = delete;

    // Creates or opens the named block and maps all of it writable; a failure leaves no view.
    void open(const char16_t* name, DWORD size);
    // Copies the stored text into `buffer`, adding no terminator. False without a view, or for a
    // count the block or the buffer cannot hold; a count of 0 or an odd one names nothing.
    bool read(void* buffer, DWORD capacity) const;
    // The stored name, every character the count holds; empty when read refuses the block.
    std::u16string read_name() const;
    // False without a view or for a name the block cannot hold.
    bool write(const std::u16string& name);
    void close();

private:
    // The stored count, when it names a whole name the block holds.
    bool stored_count(std::uint32_t& count) const;

    void* view_ = nullptr;
    DWORD size_ = 0;
};

} // namespace os
