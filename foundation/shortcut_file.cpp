/*
 * Reads a shortcut file as text and returns the part after the first "#", cut to the length
 * written before it: "6#\a.exe -x" gives "\a.exe".
 */
#include "foundation/shortcut_file.h"

#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/text_file.h"

namespace os {

std::u16string read_shortcut_command(const std::u16string& path) {
    if (!FileInfo(path).exists())
        return {};
    File file(path, File::READ);
    if (!file.is_open())
        return {};
    const std::u16string text = liba::read_text(file, liba::kWholeText);
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string::npos)
        return {};
    std::size_t length = 0;
    for (std::size_t i = 0; i < hash; ++i) {
        // Stopping once the length exceeds the text keeps a long run of digits from overflowing
        // it.
        if (text[i] < u'0' || text[i] > u'9' || length > text.size())
            return {};
        length = length * 10 + std::size_t(text[i] - u'0');
    }
    return text.substr(hash + 1, length);
}

} // namespace os
