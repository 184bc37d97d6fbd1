// What the handheld says about itself, answered from the device's profile.
#include "profile.h"

#include "../device_settings.h"
#include "../files/device_root.h"
#include "platform/errors.h"
#include "platform/kernel.h"
#include "platform/system.h"

#include <charconv>
#include <cstring>
#include <string>

using namespace platform::system;

namespace {

// Copies a text into a caller's buffer of `bytes` bytes, cut to fit and terminated.
BOOL copy_text(const std::u16string& text, UINT bytes, LPVOID param) {
    // The size is in bytes, and an odd one is rounded down: 9 bytes hold 4 units, so 3 characters
    // and the terminator.
    const std::size_t units = bytes / sizeof(WCHAR);
    // Refusing 0 units here also keeps `units - 1` below from wrapping round to a huge count.
    if (!param || units == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* out = static_cast<WCHAR*>(param);
    const std::size_t n = std::min(text.size(), units - 1);
    text.copy(out, n);
    out[n] = 0;
    return TRUE;
}

constexpr DWORD kDefaultPageSize = 4096;

// The memory page size from the device's settings ("page_size", a power of two from 1024 to
// 65536), else the usual 4096.
DWORD page_size_setting() {
    platform::DeviceSettings settings =
        platform::DeviceSettings::read(platform::device_private_dir() + "/settings");
    auto text = settings.value("page_size");
    if (!text)
        return kDefaultPageSize;
    unsigned value = 0;
    // The whole text must be digits: "4096k" stops before its end and falls back to the default,
    // as does a number too large for unsigned.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // A power of two has a single bit set, so 4096 & 4095 is 0 while 5000 & 4999 is not. Zero
    // would pass that test and is excluded by itself.
    const bool power_of_two = value != 0 && (value & (value - 1)) == 0;
    if (error != std::errc() || end != text->data() + text->size() || !power_of_two ||
        value < 1024 || value > 65536)
        return kDefaultPageSize;
    return value;
}

} // namespace

// `size` is the buffer's length in bytes for the two texts. The work area ignores it, so `param`
// must then point to a whole RECT.
BOOL SystemParametersInfoW(UINT action, UINT size, LPVOID param, UINT) {
    switch (action) {
    case SPI_GETPLATFORMTYPE:
        // Both Pocket PC kinds give the same name; GetVersionExW is where they differ.
        return copy_text(current_profile().kind == PlatformKind::smartphone ? u"SmartPhone"
                                                                            : u"PocketPC",
                         size, param);
    case SPI_GETOEMINFO:
        return copy_text(current_profile().oem, size, param);
    case SPI_GETWORKAREA:
        if (!param) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<RECT*>(param) = current_work_area();
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    // The caller must fill in the size before the call. A larger structure is accepted, but only
    // the fields of OSVERSIONINFOW are written.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Windows CE 4.21 under the Pocket PCs before Windows Mobile 5, 5.1 from it on.
    const bool before_wm5 = current_profile().kind == PlatformKind::pocket_pc_2003;
    info->dwMajorVersion = before_wm5 ? 4 : 5;
    info->dwMinorVersion = before_wm5 ? 21 : 1;
    info->dwBuildNumber = before_wm5 ? 1088 : 1700;
    info->dwPlatformId = VER_PLATFORM_WIN32_CE;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

// Has no way to report failure, so a null pointer simply does nothing. Only the page size comes
// from the settings; the other values are fixed.
void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    // Cleared first so that fields not set below read as zero.
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    info->dwPageSize = page_size_setting();
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t(0x7FFFFFFF));
    // Bit 0 stands for the one processor, so the mask and the count below must change together.
    info->dwActiveProcessorMask = 1;
    info->dwNumberOfProcessors = 1;
    info->dwProcessorType = PROCESSOR_STRONGARM;
    // Equals the largest page size the settings allow, 65536, so it is a whole multiple of
    // whatever page size is reported.
    info->dwAllocationGranularity = 64 * 1024;
    info->wProcessorLevel = 4;
}
