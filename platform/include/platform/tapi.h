#pragma once
// Telephony: the device's phone line as the system uses it. A program initialises with a callback
// that is called through a hidden window of the initialising thread (so on that thread, inside
// its message retrieval), negotiates the version, reads the line's capabilities, opens the line
// for interactive voice as owner, and reads the caller information of the calls it is told about.
// Structures of variable size begin with their total, needed and used sizes; their texts follow
// the fixed part and are found by offset and size in bytes from the structure's start.
#include "platform/types.h"

using HLINEAPP = DWORD;
using HLINE = DWORD;
using HCALL = DWORD;
using LPHLINEAPP = HLINEAPP*;
using LPHLINE = HLINE*;

// The callback: `device` is the line of line messages and the call of call messages; `instance`
// is what lineOpen was given.
using LINECALLBACK = void (*)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR param2, DWORD_PTR param3);

// Messages.
#define LINE_CALLINFO 1
#define LINE_CALLSTATE 2
#define LINE_LINEDEVSTATE 8
#define LINE_APPNEWCALL 23

// Results: 0 is success, errors are negative.
#define LINEERR_BADDEVICEID static_cast<LONG>(0x80000002u)
#define LINEERR_INCOMPATIBLEAPIVERSION static_cast<LONG>(0x8000000Cu)
#define LINEERR_INCOMPATIBLEEXTVERSION static_cast<LONG>(0x8000000Du)
#define LINEERR_INUSE static_cast<LONG>(0x8000000Fu)
#define LINEERR_INVALAPPHANDLE static_cast<LONG>(0x80000014u)
#define LINEERR_INVALAPPNAME static_cast<LONG>(0x80000015u)
#define LINEERR_INVALCALLHANDLE static_cast<LONG>(0x80000018u)
#define LINEERR_INVALCALLPARAMS static_cast<LONG>(0x80000019u)
#define LINEERR_INVALLINEHANDLE static_cast<LONG>(0x8000002Bu)
#define LINEERR_INVALMEDIAMODE static_cast<LONG>(0x8000002Fu)
#define LINEERR_INVALPARAM static_cast<LONG>(0x80000032u)
#define LINEERR_INVALPOINTER static_cast<LONG>(0x80000035u)
#define LINEERR_INVALPRIVSELECT static_cast<LONG>(0x80000036u)
#define LINEERR_NODEVICE static_cast<LONG>(0x80000042u)
#define LINEERR_NODRIVER static_cast<LONG>(0x80000043u)
#define LINEERR_NOMEM static_cast<LONG>(0x80000044u)
#define LINEERR_OPERATIONFAILED static_cast<LONG>(0x80000048u)
#define LINEERR_OPERATIONUNAVAIL static_cast<LONG>(0x80000049u)
#define LINEERR_RESOURCEUNAVAIL static_cast<LONG>(0x8000004Bu)
#define LINEERR_STRUCTURETOOSMALL static_cast<LONG>(0x8000004Du)
#define LINEERR_UNINITIALIZED static_cast<LONG>(0x80000050u)

// lineInitializeEx options: only the hidden window is offered.
#define LINEINITIALIZEEXOPTION_USEHIDDENWINDOW 0x00000001

#define LINEMEDIAMODE_UNKNOWN 0x00000002
#define LINEMEDIAMODE_INTERACTIVEVOICE 0x00000004
#define LINEMEDIAMODE_DATAMODEM 0x00000010

#define LINECALLPRIVILEGE_NONE 0x00000001
#define LINECALLPRIVILEGE_MONITOR 0x00000002
#define LINECALLPRIVILEGE_OWNER 0x00000004

#define LINEBEARERMODE_VOICE 0x00000001

// LINE_LINEDEVSTATE parameter 1 (RINGING: parameter 3 is the ring count).
#define LINEDEVSTATE_RINGING 0x00000002

// LINE_CALLSTATE parameter 1 (DISCONNECTED: parameter 2 is the disconnect mode).
#define LINECALLSTATE_IDLE 0x00000001
#define LINECALLSTATE_OFFERING 0x00000002
#define LINECALLSTATE_DIALING 0x00000008
#define LINECALLSTATE_CONNECTED 0x00000100
#define LINECALLSTATE_DISCONNECTED 0x00004000

#define LINEDISCONNECTMODE_NORMAL 0x00000001

// LINE_CALLINFO parameter 1: what changed.
#define LINECALLINFOSTATE_CALLERID 0x00008000

// dwCallerIDFlags.
#define LINECALLPARTYID_BLOCKED 0x00000001
#define LINECALLPARTYID_ADDRESS 0x00000008
#define LINECALLPARTYID_UNAVAIL 0x00000040

#define LINECALLORIGIN_OUTBOUND 0x00000001
#define LINECALLORIGIN_INBOUND 0x00000040

#define STRINGFORMAT_UNICODE 0x00000004

struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwOptions;
    union {
        HANDLE hEvent;
        HANDLE hCompletionPort;
    } Handles;
    DWORD dwCompletionKey;
};
using LPLINEINITIALIZEEXPARAMS = LINEINITIALIZEEXPARAMS*;

struct LINEEXTENSIONID {
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};
using LPLINEEXTENSIONID = LINEEXTENSIONID*;

struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwNumAddresses;
    DWORD dwMaxNumActiveCalls;
    DWORD dwBearerModes;
    DWORD dwMediaModes;
    DWORD dwLineStates;
};
using LPLINEDEVCAPS = LINEDEVCAPS*;

struct LINECALLINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    HLINE hLine;
    DWORD dwLineDeviceID;
    DWORD dwAddressID;
    DWORD dwBearerMode;
    DWORD dwMediaMode;
    DWORD dwCallID;
    DWORD dwCallStates;
    DWORD dwOrigin;
    DWORD dwCallerIDFlags;
    DWORD dwCallerIDSize;
    DWORD dwCallerIDOffset;
    DWORD dwCallerIDNameSize;
    DWORD dwCallerIDNameOffset;
};
using LPLINECALLINFO = LINECALLINFO*;

struct LINECALLPARAMS;

// Fails (LINEERR_OPERATIONUNAVAIL) on a device without telephony or when the device cannot be
// reached. The callback runs on the calling thread, which must retrieve its messages.
PLATFORM_API LONG lineInitializeEx(LPHLINEAPP app, HINSTANCE instance, LINECALLBACK callback,
                                   LPCWSTR app_name, LPDWORD num_devices, LPDWORD api_version,
                                   LPLINEINITIALIZEEXPARAMS params);
// Closes the application's open lines; their callbacks still queued are not called.
PLATFORM_API LONG lineShutdown(HLINEAPP app);
PLATFORM_API LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device_id, DWORD low_version,
                                          DWORD high_version, LPDWORD api_version,
                                          LPLINEEXTENSIONID extension_id);
// A buffer below the fixed part gives LINEERR_STRUCTURETOOSMALL; one that holds the fixed part
// but not the texts succeeds with dwNeededSize above dwTotalSize and the texts left out.
PLATFORM_API LONG lineGetDevCaps(HLINEAPP app, DWORD device_id, DWORD api_version,
                                 DWORD ext_version, LPLINEDEVCAPS caps);
PLATFORM_API LONG lineOpen(HLINEAPP app, DWORD device_id, LPHLINE line, DWORD api_version,
                           DWORD ext_version, DWORD_PTR callback_instance, DWORD privileges,
                           DWORD media_modes, const LINECALLPARAMS* call_params);
PLATFORM_API LONG lineClose(HLINE line);
// The call's information as last reported; sized like lineGetDevCaps.
PLATFORM_API LONG lineGetCallInfo(HCALL call, LPLINECALLINFO info);
