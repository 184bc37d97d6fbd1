#pragma once
// The seam between the waveform calls and what makes the sound: the device's microphone and
// speaker, the scripted devices of unit tests, or nothing at all.
//
// A backend calls the sinks from its own threads (or from a test hook), and no longer once a
// stream's destructor has returned. An input may instead be read by the thread its notices go
// to, inside that thread's message waits; its sink is then called there and from inside the
// stream calls that wait for the device (stop, and the end of the stream).
#include "platform/wave.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::wave {

struct StreamFormat {
    std::uint32_t channels = 0;
    std::uint32_t bits = 0;
    std::uint32_t rate = 0;
    std::uint32_t block_align() const { return channels * ((bits + 7) / 8); }
    friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

class CaptureSink {
public:
    // Recorded bytes, whole frames of the stream's format.
    virtual void captured(const std::uint8_t* bytes, std::size_t count) = 0;

protected:
    ~CaptureSink() = default;
};

class InputStream {
public:
    virtual ~InputStream() = default;
    // `buffer_bytes`, when not zero, is the size of the buffers being filled: a backend may
    // deliver what it captures in pieces of that size.
    virtual void start(std::size_t buffer_bytes) = 0;
    // After stop returns no more audio is captured until the next start.
    virtual void stop() = 0;
};

class PlaybackSink {
public:
    // So many more bytes of what was written have been played, in writing order.
    virtual void played(std::size_t count) = 0;

protected:
    ~PlaybackSink() = default;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Queues bytes (whole frames) to play after those written before.
    virtual void write(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void pause() = 0;
    virtual void restart() = 0;
    // Drops everything not yet played. Once it returns, played() counts only later writes.
    virtual void reset() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // `notice_thread`, when not zero, is the thread the input's notices go to.
    virtual MMRESULT open_input(const StreamFormat& format, CaptureSink& sink, DWORD notice_thread,
                                std::unique_ptr<InputStream>& stream) = 0;
    virtual MMRESULT open_output(const StreamFormat& format, PlaybackSink& sink,
                                 std::unique_ptr<OutputStream>& stream) = 0;
};

// The backend new opens use: the one a test chose, else the device's, else none.
std::shared_ptr<Backend> current_backend();
void set_test_backend(std::shared_ptr<Backend> backend);

// Backends without devices: every open fails with MMSYSERR_NODRIVER.
std::shared_ptr<Backend> null_backend();
// The device's microphone and speaker; null when no device can be reached.
std::shared_ptr<Backend> device_backend();

// A failure a test asked for: the result to return from the named call, or MMSYSERR_NOERROR.
MMRESULT injected_failure(const char* call);

} // namespace platform::wave
