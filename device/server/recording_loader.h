#pragma once
// Reads the recordings "devicectl mic play" queues on a thread of its own, so a large file never
// holds up the device's loop. Loads run one after another in the order asked; each queues its
// files into the scripted microphone only once all of them were read.
#include "device/server/audio_microphone.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace device {

class RecordingLoader {
public:
    // Called on the loader's thread with an exit code and the text for devicectl.
    using Done = std::function<void(int code, const std::string& out)>;

    explicit RecordingLoader(ScriptedMicrophone& script) : script_(script) {}
    // Gives up the load under way and drops those waiting; their Done is never called.
    ~RecordingLoader();
    RecordingLoader(const RecordingLoader&) = delete;
    RecordingLoader& operator=(const RecordingLoader&) = delete;

    void load(std::vector<std::string> paths, Done done);

private:
    struct Job {
        std::vector<std::string> paths;
        Done done;
    };
    void serve();
    void run(Job& job);

    ScriptedMicrophone& script_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    std::thread thread_; // started with the first load
};

} // namespace device
