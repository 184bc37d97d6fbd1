#pragma once
// What the input and output devices share: argument checks, buffer flags and the notices.
#include "../kernel/handle_table.h"
#include "audio_backend.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform::wave {

// Checks the open call's arguments and format; MMSYSERR_NOERROR when they are usable.
MMRESULT check_open(UINT device_id, LPCWAVEFORMATEX format, DWORD flags, StreamFormat& out);

// Checks a header handed to a buffer call.
MMRESULT check_header(const WAVEHDR* header, UINT size);

// Buffer flags are read by the owner's threads while the device thread marks buffers done, so
// they are written and read as atomics: a buffer seen done has its bytes and count in place.
inline DWORD load_flags(const WAVEHDR* header) {
    return std::atomic_ref<const DWORD>(header->dwFlags).load(std::memory_order_acquire);
}
inline void store_flags(WAVEHDR* header, DWORD flags) {
    std::atomic_ref<DWORD>(header->dwFlags).store(flags, std::memory_order_release);
}

// The prepare and unprepare calls of both directions, once the handle is known to be valid.
MMRESULT prepare_header(WAVEHDR* header, UINT size, const char* call);
MMRESULT unprepare_header(WAVEHDR* header, UINT size, const char* call);

// Where the notices of one open device go.
class Notifier {
public:
    Notifier() = default;
    Notifier(DWORD flags, DWORD_PTR callback, void* handle)
        : type_(flags & CALLBACK_TYPEMASK), callback_(callback), handle_(handle) {}
    // False when the target cannot take it (no such thread, window or event).
    bool notify(UINT message, const WAVEHDR* header = nullptr) const;

private:
    DWORD type_ = CALLBACK_NULL;
    DWORD_PTR callback_ = 0;
    void* handle_ = nullptr;
};

// Ends the open call of an input or output device whose stream is open: a format query only
// checked and closes it again; otherwise the device gets its handle and its owner the open
// notice. An open nobody hears of would leave its owner waiting for ever, so it is undone.
template <class Device, class Handle>
MMRESULT finish_open(const std::shared_ptr<Device>& device, DWORD flags, DWORD_PTR callback,
                     Handle* out, UINT open_message) {
    if (flags & WAVE_FORMAT_QUERY) {
        device->stream.reset();
        return MMSYSERR_NOERROR;
    }
    HANDLE handle = platform::insert_handle(device);
    if (!handle) {
        device->stream.reset();
        return MMSYSERR_NOMEM;
    }
    device->notifier = Notifier(flags, callback, handle);
    *out = reinterpret_cast<Handle>(handle);
    if (!device->notifier.notify(open_message)) {
        *out = nullptr;
        platform::close_handle(handle);
        device->stream.reset();
        return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

// Closes an input or output device: refused while buffers are queued; the device's stream ends
// and the close notice goes out. Both device kinds have the same queue, locks and notifier.
template <class Device>
MMRESULT close_device(HANDLE handle, const std::shared_ptr<Device>& device, const char* call,
                      UINT close_message) {
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure(call))
        return r;
    {
        std::lock_guard<std::mutex> guard(device->state);
        if (!device->queue.empty())
            return WAVERR_STILLPLAYING;
    }
    platform::close_handle(handle);
    {
        std::lock_guard<std::mutex> calls(device->calls);
        device->stream.reset();
    }
    device->notifier.notify(close_message);
    return MMSYSERR_NOERROR;
}

} // namespace platform::wave
