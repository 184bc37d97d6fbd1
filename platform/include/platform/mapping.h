#pragma once
// File mappings backed by the paging file: shared memory, named ones shared between processes
// through the device. A mapped view keeps its mapping alive after the mapping's handle is closed.
#include "platform/errors.h"
#include "platform/types.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// `file` must be INVALID_HANDLE_VALUE (paging-file backed). A new mapping needs a size; opening an
// existing name gives that mapping at its own size and reports ERROR_ALREADY_EXISTS.
PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes,
                                       DWORD protection, DWORD maximum_size_high,
                                       DWORD maximum_size_low, LPCWSTR name);
// A byte count of 0 maps from the offset to the end. Offsets are multiples of 64 KiB.
PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high,
                                  DWORD offset_low, DWORD bytes);
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID base_address);
