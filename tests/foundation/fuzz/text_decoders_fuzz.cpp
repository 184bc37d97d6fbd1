// Feeds arbitrary bytes to the UTF-8 and Base64 decoders and to the digest, and checks that what
// they accept survives a round trip.
#include "foundation/base64.h"
#include "foundation/md5.h"
#include "foundation/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int count = static_cast<int>(size);
    const std::u16string text = liba::from_utf8(data, count);
    const liba::ByteBuffer encoded = liba::to_utf8(text);
    // The input may be invalid UTF-8, so its bytes are not compared; the text decoded from it must
    // survive encoding and decoding unchanged.
    if (liba::from_utf8(encoded.data(), encoded.size()) != text)
        std::abort();

    const std::string base64(reinterpret_cast<const char*>(data), size);
    liba::ByteBuffer decoded;
    // Rejected input is fine. For accepted input, the new encoding must match in length only,
    // while the bytes decoded from both must be identical.
    if (liba::base64_decode(base64, decoded)) {
        const std::string again = liba::base64_encode(decoded.data(), decoded.size());
        liba::ByteBuffer twice;
        if (again.size() != base64.size() || !liba::base64_decode(again, twice) ||
            twice.size() != decoded.size() ||
            (decoded.size() > 0 &&
             std::memcmp(twice.data(), decoded.data(), std::size_t(decoded.size())) != 0))
            std::abort();
    }

    liba::Md5 md5;
    md5.update(data, static_cast<std::uint32_t>(size));
    md5.final();
    // An MD5 digest has 16 bytes, written as two hex digits each.
    if (std::strlen(md5.hex_digest()) != 32)
        std::abort();
    return 0;
}
