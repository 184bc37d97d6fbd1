// Feeds arbitrary bytes to the dialog template reader: it must never read past the bytes given,
// and what it accepts stays within the limits of a template.
#include "platform/src/dialog/dialog_template.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto parsed = platform::dialog::parse_dialog_template(data, size, error);
    if (!parsed) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (parsed->items.size() > DIALOG_MAX_ITEMS || parsed->title.size() > DIALOG_MAX_TEXT)
        std::abort();
    for (const auto& item : parsed->items)
        if (item.text.text.size() > DIALOG_MAX_TEXT ||
            item.class_name.text.size() > DIALOG_MAX_TEXT)
            std::abort();
    return 0;
}
