/*
 * Validates what callers pass to the waveform calls, keeps the prepared flag of their buffers and
 * delivers notices. An open has its arguments checked and turned into a StreamFormat before any
 * stream exists. Header calls check the header first, then any failure a test asked for, and only
 * then change flags. Notices go out as a posted message or a set event, depending on the callback
 * type given at open.
 */
#include "wave_common.h"

#include "platform/kernel.h"
#include "platform/message.h"

namespace platform::wave {

MMRESULT check_open(UINT device_id, LPCWAVEFORMATEX format, DWORD flags, StreamFormat& out) {
    if (device_id != WAVE_MAPPER && device_id != 0)
        return MMSYSERR_BADDEVICEID;
    if (flags & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY))
        return MMSYSERR_INVALFLAG;
    const DWORD type = flags & CALLBACK_TYPEMASK;
    if (type != CALLBACK_NULL && type != CALLBACK_WINDOW && type != CALLBACK_THREAD &&
        type != CALLBACK_EVENT)
        return MMSYSERR_INVALFLAG;
    if (!format)
        return MMSYSERR_INVALPARAM;
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 48000)
        return WAVERR_BADFORMAT;
    // Filled before the derived fields are checked, so it may be set even when the call fails. For
    // 16-bit stereo at 22050, the block must be 4 bytes and the average 88200 bytes a second.
    out = {format->nChannels, format->wBitsPerSample, format->nSamplesPerSec};
    if (format->nBlockAlign != out.block_align() ||
        format->nAvgBytesPerSec != out.block_align() * out.rate)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

MMRESULT check_header(const WAVEHDR* header, UINT size) {
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

MMRESULT prepare_header(WAVEHDR* header, UINT size, const char* call) {
    if (MMRESULT r = check_header(header, size))
        return r;
    // Comes after the header check, so a bad header does not use up a failure.
    if (MMRESULT r = injected_failure(call))
        return r;
    store_flags(header, load_flags(header) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT unprepare_header(WAVEHDR* header, UINT size, const char* call) {
    if (MMRESULT r = check_header(header, size))
        return r;
    if (MMRESULT r = injected_failure(call))
        return r;
    const DWORD flags = load_flags(header);
    // A queued buffer still belongs to the device, so it stays prepared.
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    store_flags(header, flags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

bool Notifier::notify(UINT message, const WAVEHDR* header) const {
    const auto wparam = reinterpret_cast<WPARAM>(handle_);
    const auto lparam = reinterpret_cast<LPARAM>(header);
    switch (type_) {
    case CALLBACK_THREAD:
        return PostThreadMessageW(static_cast<DWORD>(callback_), message, wparam, lparam) != 0;
    case CALLBACK_WINDOW:
        return PostMessageW(reinterpret_cast<HWND>(callback_), message, wparam, lparam) != 0;
    case CALLBACK_EVENT:
        // An event carries neither message nor header; its owner must look at the buffer flags.
        return SetEvent(reinterpret_cast<HANDLE>(callback_)) != 0;
    default:
        // Having no callback counts as success, otherwise finish_open would undo the open.
        return true;
    }
}

} // namespace platform::wave
