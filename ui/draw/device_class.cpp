/*
 * Turns the platform's OEM text into a small device number by prefix search in a table, and keeps
 * the answer for the process. Failure to read and failure to match both end as 0.
 */
#include "ui/draw/device_class.h"

#include "foundation/text.h"
#include "platform/system.h"

#include <string>

namespace ui {
namespace {

struct OemRow {
    const char16_t* prefix;
    int device_class;
};

constexpr OemRow kOemDeviceTable[] = {
    {u"Compaq iPAQ H3800", 1}, {u"Compale P6C", 2},  {u"Typhoon", 3},
    {u"Toshiba e310", 4},      {u"Toshiba e330", 5}, {u"Toshiba e740", 6},
    {u"Toshiba e750", 7},      {u"MotoQ", 8},        {u"SGH-I320", 9},
    {u"SGH-i601", 10},         {u"SGH-i607", 10},    {u"SAMSUNG SCH-i760", 11},
    {u"HTC VOYAGER", 12},      {u"ASUS M530w", 13},  {u"TechFaith", 14},
};

constexpr int kMotoQ = 8;
constexpr std::size_t kMotoQLongest = 5;

} // namespace

int device_class_for_oem(std::u16string_view oem_text) {
    const std::u16string text = liba::to_lower(std::u16string(oem_text));
    for (const OemRow& row : kOemDeviceTable) {
        if (!liba::starts_with(text, liba::to_lower(row.prefix)))
            continue;
        // A longer text that begins with this prefix, such as one of eight characters, ends the
        // search with 0 instead of trying later rows.
        if (row.device_class == kMotoQ && text.size() > kMotoQLongest)
            return 0;
        return row.device_class;
    }
    return 0;
}

int read_device_class() {
    // Zero filled, so the text is terminated even if little is written; the call takes the size in
    // bytes.
    WCHAR buffer[130] = {};
    if (!SystemParametersInfoW(SPI_GETOEMINFO, sizeof buffer, buffer, 0))
        return 0;
    return device_class_for_oem(buffer);
}

int device_class() {
    static const int value = read_device_class();
    return value;
}

} // namespace ui
