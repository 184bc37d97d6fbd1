#pragma once
// What the device's audio service drives: a microphone that gives 22,050 Hz 16-bit mono samples
// while it runs, and one speaker channel per sound that programs play. The scripted ones keep
// time by the clock; the SDL ones are the machine's own sound. All are used from the service's
// thread only, apart from what their own implementations guard.
#include "device/server/audio_wave_file.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace device {

using AudioClock = std::chrono::steady_clock;

class Microphone {
public:
    virtual ~Microphone() = default;
    // Recording begins or ends (some program started or every program stopped).
    virtual bool run(bool on) = 0;
    // The samples captured since the last call.
    virtual std::vector<std::int16_t> take(AudioClock::time_point now) = 0;
    // Samples given since the device started.
    virtual std::uint64_t position() const = 0;
};

class SpeakerChannel {
public:
    virtual ~SpeakerChannel() = default;
    virtual void write(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void pause(bool paused) = 0;
    // Drops what has not been played.
    virtual void reset() = 0;
    // Appends the bytes played since the last call to `played`.
    virtual void take_played(AudioClock::time_point now, std::vector<std::uint8_t>& played) = 0;
    // Whether anything waits to be played (the service ticks faster then).
    virtual bool busy() const = 0;
};

class ScriptedMicrophone;

std::unique_ptr<Microphone> scripted_microphone(ScriptedMicrophone& script);
std::unique_ptr<SpeakerChannel> scripted_speaker(const AudioFormat& format);

// SDL's audio subsystem for the machine's own sound; false (with `error`) when it cannot start.
bool start_sdl_audio(std::string& error);
void stop_sdl_audio();
// Null, with `error`, when the machine has no such device.
std::unique_ptr<Microphone> sdl_microphone(std::string& error);
std::unique_ptr<SpeakerChannel> sdl_speaker(const AudioFormat& format, std::string& error);

} // namespace device
