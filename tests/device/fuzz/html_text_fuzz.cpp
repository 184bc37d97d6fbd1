// The browser's reading of a document: whatever bytes a page holds, it is read into blocks within
// the limits and laid out into lines at a narrow width without harm.
#include "device/programs/browser/html_text.h"
#include "device/programs/browser/text_layout.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const browser::HtmlText text = browser::read_html(
        browser::decode_document(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (text.blocks.size() > browser::kMaxBlocks)
        std::abort();
    std::size_t characters = 0;
    for (const browser::Block& b : text.blocks) {
        if (b.text.size() > browser::kMaxBlockText)
            std::abort();
        characters += b.text.size();
    }
    // Laid out only when small, so each run stays quick; a character is 1 to 7 pixels wide.
    if (characters > 20000)
        return 0;
    const browser::Measure measure = [](browser::LineStyle, std::u16string_view t) {
        int width = 0;
        for (char16_t c : t)
            width += 1 + c % 7;
        return width;
    };
    const browser::PageLayout layout =
        browser::lay_out(text, 40, browser::LayoutMetrics{}, measure);
    for (const browser::Line& line : layout.lines)
        if (line.text.size() > 1 && line.x + measure(line.style, line.text) > 40)
            std::abort();
    return 0;
}
