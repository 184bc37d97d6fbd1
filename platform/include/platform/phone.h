#pragma once
// Placing a phone call: "PhoneMakeCall" of the system library "phone.dll", bound by name
// (LoadLibraryW, GetProcAddressW). The platform offers it; a device without telephony refuses.
#include "platform/errors.h"

#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif

// dwFlags: dial at once, without asking the user.
#define PMCF_DEFAULT 0x00000001

struct PHONEMAKECALLINFO {
    DWORD cbSize;
    DWORD dwFlags;
    LPCWSTR pszDestAddress;
    LPCWSTR pszAppName;
    LPCWSTR pszCalledParty;
    LPCWSTR pszComment;
};

// 0 when the call is placed; otherwise an error code (ERROR_INVALID_PARAMETER for a missing or
// empty number or a wrong cbSize, ERROR_NOT_SUPPORTED without telephony, ERROR_BUSY while the
// line carries a call, ERROR_NOT_READY without a device).
using PFN_PhoneMakeCall = LONG (*)(PHONEMAKECALLINFO* info);
