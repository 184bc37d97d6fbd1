/*
 * Keeps the folder and the running number behind one lock, so a change of folder and the start of
 * a sound on different threads never mix an old folder with a new number.
 */
#include "device/server/audio_speaker_log.h"

#include <cstdio>
#include <filesystem>

namespace device {

bool SpeakerLog::set_folder(const std::string& folder, std::string& error) {
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        // A folder that exists already passes too, and a failure leaves the old folder and its
        // numbering in force.
        if (!std::filesystem::is_directory(folder, ec)) {
            error = "cannot make the folder " + folder;
            return false;
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    folder_ = folder;
    next_ = 1;
    return true;
}

std::string SpeakerLog::folder() const {
    std::lock_guard<std::mutex> guard(lock_);
    return folder_;
}

std::unique_ptr<WaveWriter> SpeakerLog::begin_sound(const AudioFormat& format, std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    if (folder_.empty())
        return nullptr;
    char name[32];
    // The number is used up even when the open below fails.
    std::snprintf(name, sizeof name, "sound-%04u.wav", next_++);
    path = folder_ + "/" + name;
    auto writer = std::make_unique<WaveWriter>();
    if (!writer->open(path, format))
        return nullptr;
    return writer;
}

} // namespace device
