// Waveform input: queued buffers filled with what the microphone captures.
#include "../kernel/handle_table.h"
#include "wave_common.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace platform::wave {
namespace {

class WaveInDevice : public KernelObject, public CaptureSink {
public:
    explicit WaveInDevice(const StreamFormat& format) : format(format) {}

    void captured(const std::uint8_t* bytes, std::size_t count) override {
        std::vector<const WAVEHDR*> done;
        {
            std::lock_guard<std::mutex> guard(state);
            if (!started)
                return;
            const std::size_t align = format.block_align();
            while (!queue.empty()) {
                WAVEHDR* header = queue.front();
                std::size_t room = header->dwBufferLength - header->dwBytesRecorded;
                room -= room % align;
                const std::size_t n = room < count ? room : count;
                if (n > 0) {
                    std::memcpy(header->lpData + header->dwBytesRecorded, bytes, n);
                    header->dwBytesRecorded += static_cast<DWORD>(n);
                    bytes += n;
                    count -= n;
                }
                if (room - n >= align)
                    break; // room left: the rest of the buffer waits for more audio
                queue.pop_front();
                finish(header);
                done.push_back(header);
                if (count == 0)
                    break;
            }
        }
        for (const WAVEHDR* header : done)
            notifier.notify(MM_WIM_DATA, header);
    }

    // Hands buffers back; called with `state` held. The header is not touched afterwards: its
    // owner may free it as soon as it sees the done flag.
    static void finish(WAVEHDR* header) {
        store_flags(header, (load_flags(header) & ~WHDR_INQUEUE) | WHDR_DONE);
    }

    // Ends the buffer being filled (when it holds something) or every queued buffer.
    void give_back(bool all) {
        std::vector<const WAVEHDR*> done;
        {
            std::lock_guard<std::mutex> guard(state);
            while (!queue.empty() && (all || queue.front()->dwBytesRecorded > 0)) {
                WAVEHDR* header = queue.front();
                queue.pop_front();
                finish(header);
                done.push_back(header);
                if (!all)
                    break;
            }
        }
        for (const WAVEHDR* header : done)
            notifier.notify(MM_WIM_DATA, header);
    }

    const StreamFormat format;
    Notifier notifier;
    std::unique_ptr<InputStream> stream;
    std::mutex calls; // keeps calls into the stream in order; never held by the sink
    std::mutex state; // the queue and the started flag
    std::deque<WAVEHDR*> queue;
    bool started = false;
};

std::shared_ptr<WaveInDevice> device_of(HWAVEIN handle) {
    return lookup_as<WaveInDevice>(reinterpret_cast<HANDLE>(handle));
}

// Stops recording; a stop gives back the buffer being filled, a reset every queued buffer.
MMRESULT stop(HWAVEIN handle, const char* call, bool reset) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure(call))
        return r;
    {
        std::lock_guard<std::mutex> calls(device->calls);
        device->stream->stop();
        std::lock_guard<std::mutex> guard(device->state);
        device->started = false;
    }
    device->give_back(reset);
    return MMSYSERR_NOERROR;
}

} // namespace
} // namespace platform::wave

using namespace platform::wave;

MMRESULT waveInOpen(LPHWAVEIN out, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
    StreamFormat stream_format;
    if (MMRESULT r = check_open(device_id, format, flags, stream_format))
        return r;
    if (!out && !(flags & WAVE_FORMAT_QUERY))
        return MMSYSERR_INVALPARAM;
    if (MMRESULT r = injected_failure("waveInOpen"))
        return r;
    auto device = std::make_shared<WaveInDevice>(stream_format);
    const DWORD notice_thread =
        (flags & CALLBACK_TYPEMASK) == CALLBACK_THREAD && !(flags & WAVE_FORMAT_QUERY)
            ? static_cast<DWORD>(callback)
            : 0;
    if (MMRESULT r =
            current_backend()->open_input(stream_format, *device, notice_thread, device->stream))
        return r;
    return finish_open(device, flags, callback, out, MM_WIM_OPEN);
}

MMRESULT waveInClose(HWAVEIN handle) {
    return close_device(reinterpret_cast<HANDLE>(handle), device_of(handle), "waveInClose",
                        MM_WIM_CLOSE);
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    if (!device_of(handle))
        return MMSYSERR_INVALHANDLE;
    return prepare_header(header, size, "waveInPrepareHeader");
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    if (!device_of(handle))
        return MMSYSERR_INVALHANDLE;
    return unprepare_header(header, size, "waveInUnprepareHeader");
}

MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = check_header(header, size))
        return r;
    if (MMRESULT r = injected_failure("waveInAddBuffer"))
        return r;
    const DWORD flags = load_flags(header);
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    std::lock_guard<std::mutex> guard(device->state);
    header->dwBytesRecorded = 0;
    store_flags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    device->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN handle) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure("waveInStart"))
        return r;
    std::lock_guard<std::mutex> calls(device->calls);
    std::size_t buffer_bytes = 0;
    {
        std::lock_guard<std::mutex> guard(device->state);
        if (device->started)
            return MMSYSERR_NOERROR;
        device->started = true;
        // The room of the buffer to fill first: audio may come in pieces of that size.
        if (!device->queue.empty()) {
            const WAVEHDR* front = device->queue.front();
            buffer_bytes = front->dwBufferLength - front->dwBytesRecorded;
            buffer_bytes -= buffer_bytes % device->format.block_align();
        }
    }
    device->stream->start(buffer_bytes);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN handle) {
    return stop(handle, "waveInStop", false);
}

MMRESULT waveInReset(HWAVEIN handle) {
    return stop(handle, "waveInReset", true);
}
