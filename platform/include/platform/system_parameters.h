#pragma once
// System-wide parameters of the handheld.
#include "platform/types.h"

// The maker's name for the device (UTF-16 text). It comes from the device's settings ("oem");
// without one the device calls itself "Talkmesh Handheld".
#define SPI_GETOEMINFO 258

// SPI_GETOEMINFO: `data` receives the text, zero-terminated and cut to fit `size` bytes.
// Other actions, a missing buffer or one too small for the terminator fail with
// ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT size, LPVOID data, UINT ini_flags);
