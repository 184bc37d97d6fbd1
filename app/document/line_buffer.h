#pragma once
// Reading the telephone line's variable-size structures: a zeroed buffer whose first word is its
// size, grown while the line asks for more, within a bound; and the caller's number taken from
// call information only where its offset and size lie inside what the line filled.
#include "platform/tapi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class LineBuffer {
public:
    DWORD size() const { return size_; }
    BYTE* data() { return reinterpret_cast<BYTE*>(storage_.data()); }
    const BYTE* data() const { return reinterpret_cast<const BYTE*>(storage_.data()); }
    template <class T>
    const T* as() const {
        return size_ >= sizeof(T) ? reinterpret_cast<const T*>(storage_.data()) : nullptr;
    }
    // A zeroed buffer of `size` bytes whose first 32-bit word says its size.
    void reset(DWORD size);

private:
    std::vector<std::uint64_t> storage_; // 8-byte alignment for the structures
    DWORD size_ = 0;
};

inline constexpr DWORD kLineBufferStart = 1000;
inline constexpr DWORD kLineBufferStep = 1000;
// No structure of the line comes near this; a line that keeps asking for more is not believed.
inline constexpr DWORD kLineBufferLimit = 64000;

// Calls `get` on the buffer, starting at `start` bytes and growing by `step` while it fails
// with LINEERR_STRUCTURETOOSMALL or succeeds with a needed size above the total size, up to
// `limit` bytes. The result of the last call: 0 means the buffer holds the whole structure;
// LINEERR_STRUCTURETOOSMALL that it did not fit within the limit; any other error stops at once.
LONG read_line_structure(LineBuffer& buffer, const std::function<LONG(BYTE*)>& get,
                         DWORD start = kLineBufferStart, DWORD step = kLineBufferStep,
                         DWORD limit = kLineBufferLimit);

// The caller's number of call information read into `buffer`, up to its first zero; empty when
// the caller-id size is 0. Nothing when the offset and size do not lie within the used size (and
// the buffer), or the size is odd.
std::optional<std::u16string> caller_id_number(const LineBuffer& buffer);
