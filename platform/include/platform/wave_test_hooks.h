#pragma once
// Hooks for tests: scripted audio devices inside the process, moved by hand. Not part of the
// handheld's interface.
//
// The scripted microphone captures only while some input device is started; it gives the bytes
// queued for it and then silence. The scripted speaker plays what output devices write, each
// device's audio kept apart, in the order the devices were opened. Neither moves until
// PlatformTest_AdvanceAudio.
#include "platform/wave.h"

// Uses scripted devices in this process from now on, with everything queued, played and counted
// forgotten. A device given as FALSE is missing: opening it fails with MMSYSERR_NODRIVER.
PLATFORM_API void PlatformTest_UseScriptedAudio(BOOL microphone, BOOL speaker);
// Back to the device's microphone and speaker.
PLATFORM_API void PlatformTest_UseDeviceAudio();

// Bytes the microphone gives after those already queued (whole frames of the format recording).
PLATFORM_API void PlatformTest_QueueMicrophone(const void* bytes, DWORD count);
// Moves the scripted devices on by `frames` frames: every started input device captures them,
// and every output device that is not paused plays up to that many frames of what it was given.
PLATFORM_API void PlatformTest_AdvanceAudio(DWORD frames);
// Frames the microphone has captured since the scripted devices were chosen.
PLATFORM_API ULONGLONG PlatformTest_MicrophonePosition();
// Output devices opened since the scripted devices were chosen.
PLATFORM_API DWORD PlatformTest_SpeakerStreams();
// Copies up to `size` bytes played by output device `stream` (0 = the first opened) and returns
// how many it played in all.
PLATFORM_API DWORD PlatformTest_SpeakerOutput(DWORD stream, void* buffer, DWORD size);
// Bytes given to output device `stream` and not yet played.
PLATFORM_API DWORD PlatformTest_SpeakerPending(DWORD stream);

// The next `count` calls of the named waveform function ("waveInStart", "waveOutOpen", ...)
// fail with `result`. A count of 0 ends the failure.
PLATFORM_API void PlatformTest_FailWaveCall(const char* call, MMRESULT result, DWORD count);
