/*
 * Owns a memory DC for its whole life but only borrows the bitmap, which it does not delete.
 */
#include "ui/draw/hdc_selector.h"

#include "foundation/log.h"

namespace ui {

HDCSelector::HDCSelector(HDC dc, HBITMAP bitmap) {
    if (!bitmap)
        return;
    memory_dc_ = CreateCompatibleDC(dc);
    previous_ = SelectObject(memory_dc_, bitmap);
    if (!previous_)
        os::gluck(u"HDCSelector::HDCSelector", u"Failed to select bitmap into context");
}

HDCSelector::~HDCSelector() {
    if (!memory_dc_)
        return;
    // The bitmap must leave this DC first: GDI allows it in only one DC at a time.
    SelectObject(memory_dc_, previous_);
    DeleteDC(memory_dc_);
}

} // namespace ui
