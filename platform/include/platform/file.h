#pragma once
// Files and folders. Handheld paths ("\My Documents\x.txt") map into the device root; lookup is
// case-insensitive; share modes hold between every holder, in this process and in others.
#include "platform/kernel.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
// A folder reached through a link of the host's file system, which may lead back up: listings
// mark it so that walks do not follow it.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// `flags`: FILE_ATTRIBUTE_HIDDEN makes a file it creates or replaces hidden; the other flags are
// not used.
PLATFORM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode,
                                LPSECURITY_ATTRIBUTES attributes, DWORD creation, DWORD flags,
                                HANDLE template_file);
PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read,
                           LPVOID overlapped);
PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written,
                            LPVOID overlapped);
// Returns the new low 32 bits of the position, or INVALID_SET_FILE_POINTER with a last error.
PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method);
PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD size_high);
PLATFORM_API BOOL SetEndOfFile(HANDLE file);
PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
PLATFORM_API BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write);

PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
PLATFORM_API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// Replaces the existing file `destination` with `source` in one step: at every moment the
// destination's name holds either the old file or the whole new one. Both must be files that no
// handle holds.
PLATFORM_API BOOL DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source);
PLATFORM_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists);
PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);
PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR path);
// A file's read-only and hidden attributes are kept (hidden only where the host's file system has
// extended attributes); a folder's are not.
PLATFORM_API DWORD GetFileAttributesW(LPCWSTR path);
PLATFORM_API BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

// The pattern's last component may hold "*" and "?"; entries come back sorted by name.
PLATFORM_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
PLATFORM_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
PLATFORM_API BOOL FindClose(HANDLE find);

// Storage cards: folders of the device root that the device's settings name as cards.
PLATFORM_API HANDLE FindFirstFlashCard(LPWIN32_FIND_DATAW data);
PLATFORM_API BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATAW data);

PLATFORM_API BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER free_to_caller,
                                      PULARGE_INTEGER total, PULARGE_INTEGER total_free);
// The device keeps its clock in UTC, so local and system file times are the same.
PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_time);
