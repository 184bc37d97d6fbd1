// SystemParametersInfoW: the OEM text from the device's settings.
#include "platform/system_parameters.h"
#include "../device_settings.h"
#include "../files/device_root.h"
#include "../kernel/utf8.h"
#include "platform/errors.h"

#include <algorithm>
#include <string>

namespace {

std::u16string oem_text() {
    platform::DeviceSettings settings =
        platform::DeviceSettings::read(platform::device_private_dir() + "/settings");
    auto text = settings.value("oem");
    return text ? platform::from_utf8(*text) : std::u16string(u"Talkmesh Handheld");
}

} // namespace

BOOL SystemParametersInfoW(UINT action, UINT size, LPVOID data, UINT ini_flags) {
    if (action != SPI_GETOEMINFO || !data || size < sizeof(WCHAR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string text = oem_text();
    // size counts bytes, and one WCHAR is held back for the terminating zero. A buffer of 20 bytes
    // holds 10 units, so 9 characters of a longer text are copied and the zero goes at index 9.
    // The size check above keeps this subtraction from wrapping below zero.
    std::size_t fits = std::min<std::size_t>(text.size(), size / sizeof(WCHAR) - 1);
    auto* out = static_cast<WCHAR*>(data);
    std::copy_n(text.data(), fits, out);
    out[fits] = 0;
    return TRUE;
}
