#pragma once
// The device's microphone and speaker as programs use them. Each waveform device a program opens
// becomes a stream on a socket of its own; one thread of the service moves samples between the
// streams and the microphone and speaker, and answers the streams' requests.
//
// Modes: scripted (a headless device: the microphone plays what "devicectl mic play" queued, then
// silence; the speaker plays in real time into nothing, or into the log folder), sdl (the
// machine's own sound), none (no microphone and no speaker: every open fails).
#include "device/server/audio_devices.h"
#include "device/server/audio_microphone.h"
#include "device/server/audio_speaker_log.h"
#include "device/server/recording_loader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace device {

class DeviceLog;

enum class AudioMode { none, scripted, sdl };

// "none", "scripted" or "sdl"; false for another text.
bool parse_audio_mode(const std::string& text, AudioMode& mode);
const char* audio_mode_name(AudioMode mode);

class AudioService {
public:
    // An sdl service whose machine has no sound works as none.
    AudioService(AudioMode mode, DeviceLog& log);
    ~AudioService();
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    // The service of this device process, for the control verbs; null before one exists.
    static AudioService* current();

    AudioMode mode() const { return mode_; }

    // A stream for a program: the program's end of its socket, or -1 with `result` an MMRESULT
    // (no such device, or a format the microphone does not record).
    int open_stream(bool output, const AudioFormat& format, const std::string& program,
                    std::uint32_t& result);

    // The scripted microphone (null unless scripted) and the speaker's log.
    ScriptedMicrophone* script() { return mode_ == AudioMode::scripted ? &script_ : nullptr; }
    std::uint64_t microphone_position();
    SpeakerLog& speaker_log() { return speaker_log_; }
    // Reads recordings for the scripted microphone away from the device's loop.
    RecordingLoader& recordings() { return recordings_; }

private:
    struct Stream;
    void serve();
    void handle_packet(Stream& stream, const std::uint8_t* packet, std::size_t size);
    void tick(AudioClock::time_point now);
    // Takes what the microphone captured up to `now` into the recording streams.
    void capture(AudioClock::time_point now);
    // Sends a stream's captured audio: its whole packets, or with `all` everything.
    void send_captured(Stream& stream, bool all);
    // Milliseconds until some recording stream has a whole packet.
    int next_packet_due() const;
    void send(Stream& stream, std::vector<std::uint8_t> packet, bool droppable = false);
    void flush(Stream& stream);
    void end_stream(Stream& stream, const char* why);
    // The microphone runs exactly while some stream records.
    void settle_microphone();
    void wake();

    AudioMode mode_;
    DeviceLog& log_;
    ScriptedMicrophone script_;
    RecordingLoader recordings_{script_};
    SpeakerLog speaker_log_;
    std::unique_ptr<Microphone> microphone_;
    bool microphone_running_ = false;
    std::mutex lock_; // the streams and the microphone; held by the thread except in poll()
    std::vector<std::unique_ptr<Stream>> streams_;
    int wake_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace device
