#pragma once
// The Connection Manager of the system library "cellcore.dll", bound by name (LoadLibraryW,
// GetProcAddressW): it brings up a data connection to a destination network before network work.
#include "platform/com.h"

#define CONNMGR_PARAM_GUIDDESTNET 0x1

#define CONNMGR_FLAG_PROXY_HTTP 0x1
#define CONNMGR_FLAG_PROXY_WAP 0x2
#define CONNMGR_FLAG_PROXY_SOCKS4 0x4
#define CONNMGR_FLAG_PROXY_SOCKS5 0x8

#define CONNMGR_PRIORITY_USERINTERACTIVE 0x08000

#define CONNMGR_STATUS_UNKNOWN 0x00
#define CONNMGR_STATUS_CONNECTED 0x10
#define CONNMGR_STATUS_DISCONNECTED 0x20
#define CONNMGR_STATUS_WAITINGCONNECTION 0x40

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMaxConnLatency;
};

// The Internet as destination network.
inline constexpr GUID IID_DestNetInternet = {
    0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

// Results are HRESULTs: negative on failure. The connection handle is the caller's until
// released; `cache_seconds` is how long the connection may stay up for the next user.
using PFN_ConnMgrEstablishConnection = HRESULT (*)(CONNMGR_CONNECTIONINFO* info,
                                                   HANDLE* connection);
using PFN_ConnMgrConnectionStatus = HRESULT (*)(HANDLE connection, DWORD* status);
using PFN_ConnMgrReleaseConnection = HRESULT (*)(HANDLE connection, LONG cache_seconds);
