/*
 * Reports platform traits, either detected or taken from a replacement.
 */
#include "ui/controls/buttons/button_platform.h"

#include "ui/skin/platform_kind.h"

namespace ui {

namespace {

const ButtonPlatform* replacement = nullptr;

} // namespace

ButtonPlatform button_platform() {
    if (replacement)
        return *replacement;
    return ButtonPlatform{is_smartphone(), is_wm5_or_later()};
}

// Stores only the pointer, so the object must outlive its use; null restores detection.
void set_button_platform(const ButtonPlatform* platform) {
    replacement = platform;
}

} // namespace ui
