#pragma once
// The shared block "ZarniStepcaster_ExchangeBuffer" through which the main program learns the
// name of the macro just saved: a u32 byte count, then the name in UTF-16 without a terminator.
#include "platform/types.h"

#include <string>

namespace stepcaster {

inline constexpr DWORD kExchangeSize = 520;

class ExchangeBuffer {
public:
    ExchangeBuffer(const char16_t* name, DWORD size);
    ~ExchangeBuffer();
    ExchangeBuffer(const ExchangeBuffer&) = delete;
    ExchangeBuffer& operator=(const ExchangeBuffer&) = delete;

    // 1 when written; 0 without a view or for a name the block cannot hold.
    int write(const std::u16string& name);

private:
    void* view_ = nullptr;
    DWORD size_ = 0;
};

} // namespace stepcaster
