// Waveform output: queued buffers played by the speaker, each done once it has been played.
#include "../kernel/handle_table.h"
#include "wave_common.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace platform::wave {
namespace {

class WaveOutDevice : public KernelObject, public PlaybackSink {
public:
    explicit WaveOutDevice(const StreamFormat& format) : format(format) {}

    void played(std::size_t count) override {
        std::vector<const WAVEHDR*> done;
        {
            std::lock_guard<std::mutex> guard(state);
            played_bytes += count;
            collect_played(done);
        }
        for (const WAVEHDR* header : done)
            notifier.notify(MM_WOM_DONE, header);
    }

    // With `state` held: buffers played to their end are handed back. The header is not
    // touched afterwards: its owner may free it as soon as it sees the done flag.
    void collect_played(std::vector<const WAVEHDR*>& done) {
        while (!queue.empty() && queue.front().end <= played_bytes) {
            WAVEHDR* header = queue.front().header;
            queue.pop_front();
            store_flags(header, (load_flags(header) & ~WHDR_INQUEUE) | WHDR_DONE);
            done.push_back(header);
        }
    }

    // The samples at the volume set; full volume leaves them as they are.
    std::vector<std::uint8_t> scaled(const std::uint8_t* bytes, std::size_t count) const {
        std::vector<std::uint8_t> out(bytes, bytes + count);
        const std::int32_t left = volume & 0xFFFF;
        const std::int32_t right = format.channels == 2 ? (volume >> 16) : left;
        if (left == 0xFFFF && right == 0xFFFF)
            return out;
        const std::size_t step = (format.bits + 7) / 8;
        for (std::size_t i = 0, channel = 0; i + step <= count; i += step) {
            const std::int32_t v = channel == 0 ? left : right;
            if (format.bits == 16) {
                std::int32_t s = static_cast<std::int16_t>(out[i] | (out[i + 1] << 8));
                s = s * v / 0xFFFF;
                out[i] = static_cast<std::uint8_t>(s);
                out[i + 1] = static_cast<std::uint8_t>(s >> 8);
            } else {
                out[i] = static_cast<std::uint8_t>((out[i] - 128) * v / 0xFFFF + 128);
            }
            channel = (channel + 1) % format.channels;
        }
        return out;
    }

    struct Entry {
        WAVEHDR* header;
        std::uint64_t end; // written bytes up to and including this buffer
    };

    const StreamFormat format;
    Notifier notifier;
    std::unique_ptr<OutputStream> stream;
    std::mutex calls; // keeps calls into the stream in order; never held by the sink
    std::mutex state; // the queue, the byte counts and the volume
    std::deque<Entry> queue;
    std::uint64_t written_bytes = 0;
    std::uint64_t played_bytes = 0;
    DWORD volume = 0xFFFFFFFF;
};

std::shared_ptr<WaveOutDevice> device_of(HWAVEOUT handle) {
    return lookup_as<WaveOutDevice>(reinterpret_cast<HANDLE>(handle));
}

void notify_done(const WaveOutDevice& device, const std::vector<const WAVEHDR*>& done) {
    for (const WAVEHDR* header : done)
        device.notifier.notify(MM_WOM_DONE, header);
}

} // namespace
} // namespace platform::wave

using namespace platform::wave;

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device_id, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    StreamFormat stream_format;
    if (MMRESULT r = check_open(device_id, format, flags, stream_format))
        return r;
    if (!out && !(flags & WAVE_FORMAT_QUERY))
        return MMSYSERR_INVALPARAM;
    if (MMRESULT r = injected_failure("waveOutOpen"))
        return r;
    auto device = std::make_shared<WaveOutDevice>(stream_format);
    if (MMRESULT r = current_backend()->open_output(stream_format, *device, device->stream))
        return r;
    return finish_open(device, flags, callback, out, MM_WOM_OPEN);
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    return close_device(reinterpret_cast<HANDLE>(handle), device_of(handle), "waveOutClose",
                        MM_WOM_CLOSE);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    if (!device_of(handle))
        return MMSYSERR_INVALHANDLE;
    return prepare_header(header, size, "waveOutPrepareHeader");
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    if (!device_of(handle))
        return MMSYSERR_INVALHANDLE;
    return unprepare_header(header, size, "waveOutUnprepareHeader");
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = check_header(header, size))
        return r;
    if (MMRESULT r = injected_failure("waveOutWrite"))
        return r;
    const DWORD flags = load_flags(header);
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;

    std::lock_guard<std::mutex> calls(device->calls);
    std::vector<std::uint8_t> samples;
    std::vector<const WAVEHDR*> done;
    {
        std::lock_guard<std::mutex> guard(device->state);
        const std::size_t align = device->format.block_align();
        const std::size_t length = header->dwBufferLength - header->dwBufferLength % align;
        samples = device->scaled(reinterpret_cast<const std::uint8_t*>(header->lpData), length);
        store_flags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
        device->written_bytes += length;
        device->queue.push_back({header, device->written_bytes});
        device->collect_played(done); // a buffer without a whole frame is done at once
    }
    if (!samples.empty())
        device->stream->write(samples.data(), samples.size());
    notify_done(*device, done);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure("waveOutPause"))
        return r;
    std::lock_guard<std::mutex> calls(device->calls);
    device->stream->pause();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure("waveOutRestart"))
        return r;
    std::lock_guard<std::mutex> calls(device->calls);
    device->stream->restart();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure("waveOutReset"))
        return r;
    std::vector<const WAVEHDR*> done;
    {
        std::lock_guard<std::mutex> calls(device->calls);
        device->stream->reset();
        std::lock_guard<std::mutex> guard(device->state);
        device->played_bytes = device->written_bytes;
        device->collect_played(done);
        device->written_bytes = device->played_bytes = 0;
    }
    notify_done(*device, done);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
    auto device = device_of(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = injected_failure("waveOutSetVolume"))
        return r;
    std::lock_guard<std::mutex> guard(device->state);
    device->volume = volume;
    return MMSYSERR_NOERROR;
}
