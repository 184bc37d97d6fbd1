#pragma once
// The little of COM the system uses.
#include "platform/types.h"

#define S_OK 0
#define S_FALSE 1
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define RPC_E_CHANGED_MODE static_cast<HRESULT>(0x80010106u)
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

// Initialisation is counted per thread; every successful call needs one CoUninitialize.
PLATFORM_API HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
PLATFORM_API void CoUninitialize();
PLATFORM_API LPVOID CoTaskMemAlloc(std::size_t size);
PLATFORM_API void CoTaskMemFree(LPVOID memory);
