#pragma once
// What the input and output devices share: argument checks, buffer flags and the notices.
#include "audio_backend.h"

#include <atomic>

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

} // namespace platform::wave
