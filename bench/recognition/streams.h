#pragma once
// Magic-word listening over long recordings: the stream mode (a training take, a long WAV, a
// sensitivity; each detection printed with its sample position) and the scoring of detections
// against the labelled magic words of a generated stream.
#include "bench/recognition/listening_run.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <utility>
#include <vector>

namespace recognition_bench {

// A detection belongs to a magic word said from `begin` to `end` when the poll saw it after
// `begin` and no later than the engine can report it: the 8,815 samples of trailing audio a
// template keeps, half a second, one buffer and one poll interval after `end`.
inline constexpr int64_t kLatestReport = 8815 + 11025 + 4410 + 4410;

struct Label {
    int64_t begin;
    int64_t end;
};

struct StreamScore {
    int said = 0;
    int detected = 0;
    int false_alarms = 0; // detections of no magic word, or a second of the same one
    double seconds = 0;
    StreamScore& operator+=(const StreamScore& o) {
        said += o.said;
        detected += o.detected;
        false_alarms += o.false_alarms;
        seconds += o.seconds;
        return *this;
    }
};

StreamScore score_detections(const std::vector<Detection>& detections,
                             const std::vector<Label>& labels, double seconds);

// "<begin> <end>" lines; false when the file cannot be read or a line is not two samples.
bool read_labels(const std::filesystem::path& path, std::vector<Label>& out, std::string& error);

// The stream mode; the exit code of the program.
// `others`: training takes of more words listened for at the same time (word 1 up).
int run_stream(std::ostream& out, const std::filesystem::path& training,
               const std::vector<std::filesystem::path>& others,
               const std::filesystem::path& stream_path, double sensitivity);

} // namespace recognition_bench
