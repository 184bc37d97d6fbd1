/*
 * Records through a thread of its own that keeps a ring of buffers with the waveform input device.
 * The constructor starts the thread and opens the device; once the open notice has come, a start
 * request queues the buffers and begins recording. From then on the thread, when woken, feeds
 * finished buffers to the linked consumer and queues them again. One lock guards the state and the
 * requests between that thread and the callers, and the destructor closes the device before it
 * ends the thread.
 */
#include "voice/recorder_pcm.h"

#include "foundation/event.h"
#include "foundation/log.h"
#include "foundation/thread.h"

#include "platform/kernel.h"
#include "platform/message.h"
#include "platform/wave.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace voice {
namespace {

// Ten buffers of 200 ms give the thread up to 2 s to come round before the device has nowhere to
// write.
constexpr int kBufferCount = 10;

// The order matters: is_ok() takes every state below CLOSED as usable.
enum State { WAITING_FOR_OPEN = 0, OPEN = 1, RECORDING = 2, CLOSED = 3 };

unsigned handle_number(HWAVEIN device) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(device));
}

// The device marks buffers done from its own thread.
bool is_done(const WAVEHDR& header) {
    // The acquire load keeps the later reads of length and samples from moving ahead of the done
    // flag.
    return std::atomic_ref<const DWORD>(header.dwFlags).load(std::memory_order_acquire) & WHDR_DONE;
}

bool is_queued(const WAVEHDR& header) {
    return std::atomic_ref<const DWORD>(header.dwFlags).load(std::memory_order_acquire) &
           WHDR_INQUEUE;
}

} // namespace

class RecorderPCMImpl : public os::Thread {
public:
    RecorderPCMImpl(RecorderPCM* owner, uint32_t channels, uint32_t sample_rate, uint32_t bits);
    ~RecorderPCMImpl() override;

    os::CriticalSection lock;
    RecorderPCM* const owner;
    // Each header points into the block of the same index, so a block keeps its size while the
    // device may use it.
    std::array<WAVEHDR, kBufferCount> headers{};
    std::array<std::vector<char>, kBufferCount> blocks;
    HWAVEIN device = nullptr;
    int buffer_size = 0;
    const uint32_t channels;
    const uint32_t sample_rate;
    const uint32_t bits;
    int next_index = 0;
    bool paused = false;
    bool start_request = false;
    int state = WAITING_FOR_OPEN;

    // Wakes the thread to look at its state again.
    void wake();

protected:
    void run() override;

private:
    // Queues one buffer with the device (again).
    void add_buffer(WAVEHDR& header);
    void begin_recording();
    void harvest();

    os::Event ready_{true};
};

RecorderPCMImpl::RecorderPCMImpl(RecorderPCM* owner, uint32_t channels, uint32_t sample_rate,
                                 uint32_t bits)
    : owner(owner), channels(channels), sample_rate(sample_rate), bits(bits) {
    const uint32_t align = channels * ((bits + 7) / 8);
    // Mono 16-bit at 22,050 Hz gives 4,410 frames or 8,820 bytes; the 64-bit product cannot wrap
    // before the limit below is tested.
    const uint64_t size = uint64_t{align} * (uint64_t{sample_rate} * 200 / 1000);
    // Rounded down to an even size: 8-bit mono at 11,025 Hz gives 2,205 bytes, kept as 2,204.
    buffer_size = size > 0x7FFFFFFE ? 0 : static_cast<int>(size & ~uint64_t{1});
    for (int i = 0; i < kBufferCount; ++i) {
        blocks[i].assign(static_cast<size_t>(buffer_size), 0);
        headers[i].lpData = blocks[i].data();
        headers[i].dwBufferLength = static_cast<DWORD>(buffer_size);
    }
    start();
    // The open notice goes to this thread's queue, which must exist before the device opens.
    ready_.wait();

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = sample_rate;
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.nBlockAlign = static_cast<WORD>(align);
    format.nAvgBytesPerSec = sample_rate * align;
    format.cbSize = 0;
    // Under the lock, so the thread sees the handle by the time it takes the open notice.
    os::ScopeLock guard(&lock);
    const MMRESULT result = waveInOpen(&device, WAVE_MAPPER, &format, id(),
                                       reinterpret_cast<DWORD_PTR>(this), CALLBACK_THREAD);
    os::log_stream() << "waveInOpen handle=" << handle_number(device) << "\n";
    if (result != MMSYSERR_NOERROR) {
        device = nullptr;
        state = CLOSED;
        os::log_stream() << "recorder bad open!!!!! waveInOpen=" << static_cast<unsigned>(result)
                         << "\n";
        wake(); // to see it closed and end
    }
}

RecorderPCMImpl::~RecorderPCMImpl() {
    os::log_stream() << "recorder ~RecorderPCMImpl " << static_cast<unsigned>(GetTickCount())
                     << "\n";
    bool released = true;
    if (device) {
        os::ScopeLock guard(&lock);
        // Set before the reset, which marks the queued buffers done: the thread must leave rather
        // than harvest and queue them again.
        state = CLOSED;
        MMRESULT result = waveInReset(device);
        if (result != MMSYSERR_NOERROR)
            os::log_stream() << "recorder bad reset!!!!! waveInReset="
                             << static_cast<unsigned>(result) << "\n";
        result = waveInClose(device);
        if (result != MMSYSERR_NOERROR) {
            os::log_stream() << "recorder bad close!!!!! waveInClose="
                             << static_cast<unsigned>(result) << "\n";
            released = false;
        }
        device = nullptr;
    }
    request_termination();
    wake();
    // The lock is free by now; the thread needs it to see CLOSED and return.
    wait_termination(-1);
    // A device that would not close may still fill the buffers: they are left to it for good.
    if (!released) {
        static auto* abandoned = new std::vector<std::vector<char>>;
        static os::CriticalSection abandoned_lock;
        os::ScopeLock guard(&abandoned_lock);
        for (auto& block : blocks)
            abandoned->push_back(std::move(block));
    }
}

void RecorderPCMImpl::wake() {
    // WM_NULL carries nothing; it only makes GetMessageW return.
    PostThreadMessageW(id(), WM_NULL, 0, 0);
}

void RecorderPCMImpl::run() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // makes this thread's queue
    set_priority(1);
    ready_.set();
    bool opened = false; // the device's open notice has come
    while (!termination_requested()) {
        {
            // The queue is drained before the state is examined, so a wake posted later is still
            // waiting for GetMessageW below and is not lost.
            os::ScopeLock guard(&lock);
            // Nothing reads the data notices: buffers are found by their done flags.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                opened = opened || message.message == MM_WIM_OPEN;
            if (state == WAITING_FOR_OPEN && opened) {
                state = OPEN;
                os::log_stream() << "MM_WIM_OPEN\n";
            }
            // Tested after the change above, so a start asked for before the device opened begins
            // in the same pass.
            if (state == OPEN) {
                if (!device)
                    state = CLOSED;
                else if (start_request)
                    begin_recording();
            } else if (state == RECORDING) {
                harvest();
            }
            if (state == CLOSED)
                return;
        }
        bool retrying = false;
        {
            os::ScopeLock guard(&lock);
            retrying = state == OPEN && start_request; // a start the device refused
        }
        // A refused start is tried again after a while; otherwise the thread sleeps until a
        // message comes: the device's notices (open, a buffer filled, close), a start asked for
        // or the end.
        if (retrying || GetMessageW(&message, nullptr, 0, 0) <= 0)
            Sleep(100);
        else
            opened = opened || message.message == MM_WIM_OPEN;
    }
}

// Failures are only logged. A buffer left unqueued has no done flag, so harvest passes over it; a
// retried start offers it again.
void RecorderPCMImpl::add_buffer(WAVEHDR& header) {
    MMRESULT result = waveInPrepareHeader(device, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) {
        os::log_stream() << "recorder bad prepare!!!!! handle=" << handle_number(device)
                         << " waveInPrepareHeader=" << static_cast<unsigned>(result) << "\n";
        return;
    }
    result = waveInAddBuffer(device, &header, sizeof header);
    if (result != MMSYSERR_NOERROR)
        os::log_stream() << "recorder bad add!!!!! handle=" << handle_number(device)
                         << " waveInAddBuffer=" << static_cast<unsigned>(result) << "\n";
}

void RecorderPCMImpl::begin_recording() {
    // A retried start finds its buffers queued already; each is queued once.
    for (WAVEHDR& header : headers)
        if (!is_queued(header))
            add_buffer(header);
    os::log_stream() << "recorder add " << static_cast<unsigned>(GetTickCount()) << "\n";
    // The buffers go in first so that the earliest samples have somewhere to land.
    const MMRESULT result = waveInStart(device);
    if (result == MMSYSERR_NOERROR) {
        state = RECORDING;
        start_request = false;
        paused = false;
        os::log_stream() << "recorder good start\n";
    } else {
        os::log_stream() << "recorder bad start!!!!! waveInStart=" << static_cast<unsigned>(result)
                         << "\n";
        // start_request stays set and state stays OPEN, which is what makes run() try again after
        // 100 ms.
        paused = true;
    }
}

void RecorderPCMImpl::harvest() {
    // Counted from where the pass began, so buffers done together go out in device order.
    const int first = next_index;
    for (int i = 0; i < kBufferCount; ++i) {
        if (!device)
            return;
        // With first at 8 the pass visits 8, 9, 0 and on. Adding i to next_index itself would jump
        // from 8 to 0, since it moves to 9 in between.
        const int k = (first + i) % kBufferCount;
        WAVEHDR& header = headers[k];
        if (!is_done(header))
            continue;
        next_index = (k + 1) % kBufferCount;
        const MMRESULT result = waveInUnprepareHeader(device, &header, sizeof header);
        if (result != MMSYSERR_NOERROR)
            os::log_stream() << "recorder bad unprepare!!!!! handle=" << handle_number(device)
                             << " waveInUnprepareHeader=" << static_cast<unsigned>(result)
                             << "\nMMSYSERR_INVALHANDLE=" << MMSYSERR_INVALHANDLE << "\n";
        // A buffer may come back partly filled, as after waveInStop; the minimum also keeps the
        // length within the block.
        const int length = static_cast<int>(header.dwBytesRecorded < header.dwBufferLength
                                                ? header.dwBytesRecorded
                                                : header.dwBufferLength);
        const PcmBuffer buffer(liba::ByteBuffer(length, header.lpData),
                               PcmFormat{channels, bits, sample_rate});
        os::log_stream() << "recorder->feed_consumer buffer:" << k << " size:" << length << "\n";
        // Takes the consumer's lock inside this one, so another thread must not call start(),
        // pause() or the getters while it holds the consumer's lock: each could wait for the
        // other.
        owner->feed_consumer(buffer);
        header.dwBytesRecorded = 0;
        header.dwUser = 0;
        // Clears done and prepared together, so the buffer is not delivered twice and is prepared
        // afresh by add_buffer.
        std::atomic_ref<DWORD>(header.dwFlags).store(0, std::memory_order_release);
        if (state != CLOSED)
            add_buffer(header);
    }
}

RecorderPCM::RecorderPCM(uint32_t channels, uint32_t sample_rate, uint32_t bits_per_sample)
    : impl_(std::make_unique<RecorderPCMImpl>(this, channels, sample_rate, bits_per_sample)) {}

RecorderPCM::~RecorderPCM() = default;

PcmBuffer RecorderPCM::get_data(int) {
    os::gluck(u"RecorderPCM::get_data", u"get_data unexpected - recorder is active object");
}

bool RecorderPCM::start() {
    os::ScopeLock guard(&impl_->lock);
    // Only a request: a true result means that a device exists, not that recording has begun, and
    // a request made before the open notice is kept.
    impl_->start_request = true;
    impl_->wake();
    return impl_->device != nullptr;
}

bool RecorderPCM::pause() {
    os::ScopeLock guard(&impl_->lock);
    if (!impl_->device)
        return false;
    if (impl_->paused)
        return true;
    // waveInStop marks the partly filled buffer done, and state is left alone, so a thread in
    // RECORDING still delivers those last samples.
    const MMRESULT result = waveInStop(impl_->device);
    if (result != MMSYSERR_NOERROR)
        os::log_stream() << "recorder bad pause!!!!! waveInStop=" << static_cast<unsigned>(result)
                         << "\n";
    impl_->paused = result == MMSYSERR_NOERROR;
    return impl_->paused;
}

bool RecorderPCM::is_paused() {
    os::ScopeLock guard(&impl_->lock);
    return impl_->paused;
}

bool RecorderPCM::is_ok() {
    os::ScopeLock guard(&impl_->lock);
    // True already before the open notice, as waveInOpen has set the handle by then.
    return impl_->device != nullptr && impl_->state < CLOSED;
}

uint32_t RecorderPCM::channels() {
    os::ScopeLock guard(&impl_->lock);
    return impl_->channels;
}

uint32_t RecorderPCM::bits_per_sample() {
    os::ScopeLock guard(&impl_->lock);
    return impl_->bits;
}

uint32_t RecorderPCM::sample_rate() {
    os::ScopeLock guard(&impl_->lock);
    return impl_->sample_rate;
}

uint32_t RecorderPCM::bit_rate() {
    os::ScopeLock guard(&impl_->lock);
    // Samples count in whole bytes: mono 16-bit at 22,050 Hz gives 352,800, and 12-bit samples
    // count as 16.
    return impl_->sample_rate * impl_->channels * ((impl_->bits + 7) / 8) * 8;
}

} // namespace voice
