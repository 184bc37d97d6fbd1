#pragma once
// Where the speaker writes what it plays: one WAV file per sound (from a program's open of the
// speaker to its close), numbered in the order the sounds began, in the folder set by
// "devicectl speaker log DIR". Thread-safe.
#include "device/server/audio_wave_file.h"

#include <memory>
#include <mutex>
#include <string>

namespace device {

class SpeakerLog {
public:
    // Sounds that begin from now on are written into `folder` (created when missing); an empty
    // folder ends the logging. False, with `error`, when the folder cannot be made.
    bool set_folder(const std::string& folder, std::string& error);
    std::string folder() const;
    // A writer for a sound that begins now, or null when nothing is logged or the file cannot be
    // made. Files are named "sound-0001.wav", "sound-0002.wav", ...
    std::unique_ptr<WaveWriter> begin_sound(const AudioFormat& format, std::string& path);

private:
    mutable std::mutex lock_;
    std::string folder_;
    unsigned next_ = 1;
};

} // namespace device
