/*
 * Runs loads one at a time on a single thread that the first load starts. The lock guards the job
 * list and is released while files are read, so load never waits for a file; the atomic stop flag
 * reaches into a read under way.
 */
#include "device/server/recording_loader.h"

#include "device/server/audio_convert.h"
#include "device/server/audio_wave_file.h"

namespace device {

RecordingLoader::~RecordingLoader() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so serve cannot test the flag, miss the notification and then sleep
        // for good.
        stopping_.store(true);
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void RecordingLoader::load(std::vector<std::string> paths, Done done) {
    std::lock_guard<std::mutex> guard(lock_);
    jobs_.push_back(Job{std::move(paths), std::move(done)});
    if (!thread_.joinable())
        thread_ = std::thread([this] { serve(); });
    wake_.notify_one();
}

void RecordingLoader::serve() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
        if (stopping_.load())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        run(job);
        lock.lock();
    }
}

void RecordingLoader::run(Job& job) {
    // Every file is read before any is queued: a bad one queues nothing.
    std::vector<std::vector<std::int16_t>> recordings;
    for (const std::string& path : job.paths) {
        std::string error;
        auto wave = read_wave_file(path, error, &stopping_);
        // Checked before the result, so a read cut short by the destructor is not reported as a
        // bad file.
        if (stopping_.load())
            return;
        if (!wave)
            return job.done(1, "mic play: " + error + "\n");
        recordings.push_back(to_voice_samples(*wave));
    }
    std::uint64_t samples = 0;
    // The answer if nothing gets queued; otherwise each queue call replaces it.
    std::uint64_t end = script_.position() + script_.queued();
    for (auto& r : recordings) {
        samples += r.size();
        end = script_.queue(std::move(r));
    }
    job.done(0, "queued " + std::to_string(samples) + " samples, ending at position " +
                    std::to_string(end) + "\n");
}

} // namespace device
