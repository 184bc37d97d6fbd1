/*
 * Allocates strings as one block and hands out a pointer just past the byte count, so the result
 * reads as ordinary zero-ended text while its length is found by stepping back. Such a pointer
 * must be freed with SysFreeString, as the allocation starts before it.
 */
#include "platform/oleauto.h"

#include <cstdlib>
#include <cstring>

// Layout: a 32-bit byte count, the characters, then one zero character.
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// The byte count must fit its 32-bit field.
constexpr UINT kMaxLength = (0xFFFFFFFFu - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR);

std::uint32_t* header_of(BSTR bstr) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix);
}

// Anything too long becomes kMaxLength + 1, which SysAllocStringLen refuses, instead of being cut
// down to fit a UINT.
UINT text_length(LPCOLESTR text) {
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n > kMaxLength ? kMaxLength + 1 : UINT(n);
}

} // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    if (length > kMaxLength)
        return nullptr;
    const std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    *reinterpret_cast<std::uint32_t*>(block) = std::uint32_t(bytes);
    BSTR bstr = reinterpret_cast<BSTR>(block + kPrefix);
    // With null text the characters are left unset for the caller to fill; only the end zero is
    // written.
    if (text)
        std::memcpy(bstr, text, bytes);
    bstr[length] = 0;
    return bstr;
}

BSTR SysAllocString(LPCOLESTR text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, text_length(text));
}

INT SysReAllocString(BSTR* bstr, LPCOLESTR text) {
    if (!bstr)
        return FALSE;
    // The copy is made before the old string is freed, so `text` may point into it, and a failure
    // leaves it unchanged.
    BSTR copy = nullptr;
    if (text) {
        copy = SysAllocString(text);
        if (!copy)
            return FALSE;
    }
    SysFreeString(*bstr);
    *bstr = copy;
    return TRUE;
}

void SysFreeString(BSTR bstr) {
    if (bstr)
        std::free(header_of(bstr));
}

UINT SysStringLen(BSTR bstr) {
    return bstr ? *header_of(bstr) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR bstr) {
    return bstr ? *header_of(bstr) : 0;
}
