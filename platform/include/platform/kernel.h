#pragma once
// Kernel services: handles, threads, critical sections, events, waits, time, processes and the
// code-page conversions.
#include "platform/errors.h"
#include "platform/types.h"

// ---- handles ----
PLATFORM_API BOOL CloseHandle(HANDLE handle);

// ---- waits ----
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                          DWORD milliseconds);
PLATFORM_API void Sleep(DWORD milliseconds);

// ---- threads ----
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, DWORD stack_size,
                                 LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                 LPDWORD thread_id);
PLATFORM_API HANDLE GetCurrentThread();
PLATFORM_API DWORD GetCurrentThreadId();
// A thread may suspend only itself; returns the previous suspend count or 0xFFFFFFFF.
PLATFORM_API DWORD SuspendThread(HANDLE thread);
PLATFORM_API DWORD ResumeThread(HANDLE thread);
PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
PLATFORM_API int GetThreadPriority(HANDLE thread);
PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
PLATFORM_API void ExitThread(DWORD exit_code);

// ---- critical sections (recursive, in-process) ----
struct CRITICAL_SECTION {
    void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);

// ---- events ----
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3
// Unnamed events live in the process; named ones are the device's.
PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                                 BOOL initial_state, LPCWSTR name);
PLATFORM_API BOOL EventModify(HANDLE event, DWORD function);
PLATFORM_API BOOL SetEvent(HANDLE event);
PLATFORM_API BOOL ResetEvent(HANDLE event);
PLATFORM_API BOOL PulseEvent(HANDLE event);

// ---- named mutexes and events (the device's) ----
#define SYNCHRONIZE 0x00100000u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_MODIFY_STATE 0x0002u
// An event that exists already; null (ERROR_FILE_NOT_FOUND) when no event has the name.
PLATFORM_API HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner,
                                 LPCWSTR name);
// A mutex that exists already, not taken; null (ERROR_FILE_NOT_FOUND) when no mutex has the name.
PLATFORM_API HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);

// ---- interlocked ----
PLATFORM_API LONG InterlockedIncrement(LONG volatile* value);
PLATFORM_API LONG InterlockedDecrement(LONG volatile* value);
PLATFORM_API LONG InterlockedExchange(LONG volatile* target, LONG value);

// ---- time ----
// Milliseconds from a monotonic clock (or the injected test clock).
PLATFORM_API DWORD GetTickCount();

// ---- processes and modules ----
PLATFORM_API HANDLE GetCurrentProcess();
PLATFORM_API DWORD GetCurrentProcessId();
// Ends the process at once; only the current process can be ended.
PLATFORM_API BOOL TerminateProcess(HANDLE process, UINT exit_code);
PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_ALL_ACCESS 0x001F0FFFu
// A handle naming a running process of the device, for GetModuleFileNameW; the access asked for
// is not checked. Null with ERROR_INVALID_PARAMETER when no such process runs.
PLATFORM_API HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id);
// The handheld path of the program: with a null module, of the process's own program; with a
// process handle (OpenProcess, ShellExecuteEx), of that process's program while it runs.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// ---- code pages ----
// CP_ACP is fixed to Windows-1252; unmappable characters become the default character "?".
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_1252 1252
#define CP_UTF8 65001
#define WC_COMPOSITECHECK 0x00000200u
#define WC_DEFAULTCHAR 0x00000040u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u

// A negative length means "up to and including the terminating zero"; a zero output size asks
// for the size needed. Returns the count written (or needed), 0 on failure.
PLATFORM_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_count,
                                     LPSTR narrow, int narrow_size, LPCSTR default_char,
                                     LPBOOL used_default);
PLATFORM_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR narrow, int narrow_count,
                                     LPWSTR wide, int wide_size);

// ---- character classes (the platform's own tables, never the C locale) ----
#define CT_CTYPE1 0x00000001u
#define C1_UPPER 0x0001
#define C1_LOWER 0x0002
#define C1_DIGIT 0x0004
#define C1_SPACE 0x0008
#define C1_PUNCT 0x0010
#define C1_CNTRL 0x0020
#define C1_BLANK 0x0040
#define C1_XDIGIT 0x0080
#define C1_ALPHA 0x0100
PLATFORM_API BOOL GetStringTypeW(DWORD info_type, LPCWSTR source, int count, WORD* types);
PLATFORM_API DWORD CharLowerBuffW(LPWSTR text, DWORD length);
PLATFORM_API DWORD CharUpperBuffW(LPWSTR text, DWORD length);
PLATFORM_API WCHAR CharLowerCharW(WCHAR c);
PLATFORM_API WCHAR CharUpperCharW(WCHAR c);
