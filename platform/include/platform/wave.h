#pragma once
// Waveform audio input and output. Buffers are described by WAVEHDR records that stay the
// caller's: they are prepared, handed to the device, marked done (WHDR_DONE) when recorded or
// played, and unprepared. Notices (open, buffer done, close) go where the open call asks:
// CALLBACK_THREAD posts MM_WIM_* / MM_WOM_* messages to a thread (wParam = the device handle,
// lParam = the WAVEHDR for data and done notices), CALLBACK_WINDOW posts them to a window,
// CALLBACK_EVENT sets an event, CALLBACK_NULL sends none.
//
// The devices are the handheld's microphone and speaker. An open for a thread, window or event
// that cannot take the notice fails, so an open that succeeds always announces itself.
#include "platform/types.h"

using MMRESULT = UINT;
using HWAVEIN = struct HWAVEIN__*;
using HWAVEOUT = struct HWAVEOUT__*;
using LPHWAVEIN = HWAVEIN*;
using LPHWAVEOUT = HWAVEOUT*;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER (static_cast<UINT>(-1))

#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_THREAD 0x00020000u
#define CALLBACK_EVENT 0x00050000u
// Only checks whether the format could be opened.
#define WAVE_FORMAT_QUERY 0x0001u

#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0

#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

// ---- input ----
// Formats: PCM, 1 or 2 channels, 8 or 16 bits, 8,000 to 48,000 samples per second.
PLATFORM_API MMRESULT waveInOpen(LPHWAVEIN device, UINT device_id, LPCWAVEFORMATEX format,
                                 DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// Fails (WAVERR_STILLPLAYING) while buffers are queued: reset first.
PLATFORM_API MMRESULT waveInClose(HWAVEIN device);
PLATFORM_API MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
// Fails (WAVERR_STILLPLAYING) while the buffer is queued.
PLATFORM_API MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
// Queues a prepared buffer to be filled; it is done when full, or at a stop or reset.
PLATFORM_API MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
PLATFORM_API MMRESULT waveInStart(HWAVEIN device);
// Stops recording; the buffer being filled is done with what it holds, empty ones stay queued.
PLATFORM_API MMRESULT waveInStop(HWAVEIN device);
// Stops recording and marks every queued buffer done.
PLATFORM_API MMRESULT waveInReset(HWAVEIN device);

// ---- output ----
PLATFORM_API MMRESULT waveOutOpen(LPHWAVEOUT device, UINT device_id, LPCWAVEFORMATEX format,
                                  DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// Fails (WAVERR_STILLPLAYING) while buffers are queued: reset first.
PLATFORM_API MMRESULT waveOutClose(HWAVEOUT device);
PLATFORM_API MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
PLATFORM_API MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Queues a prepared buffer to be played; it is done once the speaker has played it.
PLATFORM_API MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
PLATFORM_API MMRESULT waveOutPause(HWAVEOUT device);
PLATFORM_API MMRESULT waveOutRestart(HWAVEOUT device);
// Stops playing and marks every queued buffer done.
PLATFORM_API MMRESULT waveOutReset(HWAVEOUT device);
// Left volume in the low word, right in the high word; 0xFFFF is full. A mono device uses the
// left volume.
PLATFORM_API MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
