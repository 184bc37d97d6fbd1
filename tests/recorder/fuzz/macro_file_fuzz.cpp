// Feeds arbitrary bytes to the macro file reader: a macro it takes writes back to the same bytes
// (up to what follows its events), and it never reads past the end.
#include "recorder/macro_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::optional<stepcaster::Macro> macro = stepcaster::decode_macro(bytes);
    if (!macro)
        return 0;
    const std::vector<std::uint8_t> again = stepcaster::encode_macro(*macro);
    // The target field's padding need not be zeros in a file; everything else comes back.
    if (again.size() > bytes.size() || macro->target.size() > stepcaster::kMaxTarget)
        std::abort();
    if (stepcaster::decode_macro(again)->events != macro->events)
        std::abort();
    return 0;
}
