#pragma once
// A bitmap selected into a fresh memory DC for one blit sequence; the DC is restored and
// deleted when the selector ends.
#include "platform/gdi.h"

namespace ui {

class HDCSelector {
public:
    // No bitmap: the selector stays empty. A bitmap that cannot be selected ends the process
    // through the fatal report.
    HDCSelector(HDC dc, HBITMAP bitmap);
    ~HDCSelector();
    HDCSelector(const HDCSelector&) = delete;
    HDCSelector& operator=(const HDCSelector&) = delete;

    // The memory DC, or none.
    HDC dc() const { return memory_dc_; }

private:
    HDC memory_dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

} // namespace ui
