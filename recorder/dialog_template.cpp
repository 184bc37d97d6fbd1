/*
 * Builds a Win32 dialog template in memory as a run of 16-bit words. The constructor writes the
 * header, menu, class and title, and each add appends one control and raises the count, so
 * controls keep the order of the calls.
 */
#include "recorder/dialog_template.h"

#include <cstring>

namespace stepcaster {

DialogTemplate::DialogTemplate(DWORD style, DWORD extended_style, RECT place,
                               const std::u16string& title) {
    DLGTEMPLATE t{};
    t.style = style;
    t.dwExtendedStyle = extended_style;
    t.x = short(place.left);
    t.y = short(place.top);
    t.cx = short(place.right - place.left);
    t.cy = short(place.bottom - place.top);
    header(&t, sizeof t);
    words_.push_back(0); // no menu
    words_.push_back(0); // the default class
    text(title);
}

void DialogTemplate::add(const std::u16string& class_name, const std::u16string& text_value,
                         WORD id, RECT place, DWORD style) {
    // An odd word count means the end is off a four-byte boundary: 11 words are padded to 12, or
    // 24 bytes.
    if (words_.size() % 2)
        words_.push_back(0); // items start on four bytes
    DLGITEMTEMPLATE item{};
    item.style = style;
    item.x = short(place.left);
    item.y = short(place.top);
    item.cx = short(place.right - place.left);
    item.cy = short(place.bottom - place.top);
    item.id = id;
    header(&item, sizeof item);
    text(class_name);
    text(text_value);
    words_.push_back(0); // no creation bytes
    words_[4]++;         // the item count (cdit) sits after style and extended style
}

void DialogTemplate::text(const std::u16string& value) {
    for (char16_t c : value)
        words_.push_back(WORD(c));
    words_.push_back(0);
}

// Rounds an odd byte count up to a whole word; resize zeroes the spare byte.
void DialogTemplate::header(const void* record, std::size_t bytes) {
    const std::size_t at = words_.size();
    words_.resize(at + (bytes + 1) / 2);
    std::memcpy(words_.data() + at, record, bytes);
}

} // namespace stepcaster
