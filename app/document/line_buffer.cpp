/*
 * Obtains structures whose length the telephone line decides by retrying with a larger buffer,
 * then extracts the caller's number from one. read_line_structure resets the LineBuffer before
 * each attempt, so the line finds the current size in the first word. caller_id_number expects a
 * buffer filled that way and checks the structure's own offsets before copying.
 */
#include "app/document/line_buffer.h"

#include <cstring>

void LineBuffer::reset(DWORD size) {
    storage_.assign((std::size_t(size) + 7) / 8, 0);
    size_ = size;
    if (size >= sizeof(DWORD))
        std::memcpy(data(), &size, sizeof size);
}

LONG read_line_structure(LineBuffer& buffer, const std::function<LONG(BYTE*)>& get, DWORD start,
                         DWORD step, DWORD limit) {
    LONG result = LINEERR_STRUCTURETOOSMALL;
    // With the default arguments, a structure needing 2500 bytes is tried at 1000, 2000 and 3000.
    // The size >= start test ends the loop if adding step wraps the DWORD.
    for (DWORD size = start; size <= limit && size >= start; size += step) {
        buffer.reset(size);
        result = get(buffer.data());
        if (result == LINEERR_STRUCTURETOOSMALL)
            continue;
        if (result != 0)
            return result;
        // Every variable-size structure begins with its total, needed and used sizes.
        DWORD needed = 0;
        if (size >= 2 * sizeof(DWORD))
            std::memcpy(&needed, buffer.data() + sizeof(DWORD), sizeof needed);
        if (needed <= size)
            return 0;
        result = LINEERR_STRUCTURETOOSMALL;
        if (step == 0)
            break;
    }
    return result;
}

std::optional<std::u16string> caller_id_number(const LineBuffer& buffer) {
    const LINECALLINFO* info = buffer.as<LINECALLINFO>();
    if (!info)
        return std::nullopt;
    const std::uint64_t size = info->dwCallerIDSize;
    if (size == 0)
        return std::u16string();
    const std::uint64_t used = info->dwUsedSize < buffer.size() ? info->dwUsedSize : buffer.size();
    // Held in 64 bits, offset + size cannot wrap. Size 10 at offset 600 needs used to be at least
    // 610 and gives 5 characters.
    const std::uint64_t offset = info->dwCallerIDOffset;
    if (size % 2 != 0 || offset + size > used)
        return std::nullopt;
    std::u16string number(std::size_t(size / 2), u'\0');
    std::memcpy(number.data(), buffer.data() + offset, std::size_t(size));
    number.resize(number.find(u'\0') == std::u16string::npos ? number.size() : number.find(u'\0'));
    return number;
}
