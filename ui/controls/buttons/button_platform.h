#pragma once
// The device kind that button behaviours are chosen for: the platform's answer, which tests may
// replace to run one skin as each of the three kinds of handheld.
namespace ui {

struct ButtonPlatform {
    bool smartphone = false;
    bool wm5_or_later = false;
};

// The replacement when one is set, else the platform's kind.
ButtonPlatform button_platform();
// Null returns to the platform's kind. The object stays the caller's and must outlive its use.
void set_button_platform(const ButtonPlatform* platform);

} // namespace ui
