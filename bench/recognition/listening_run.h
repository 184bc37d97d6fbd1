#pragma once
// The listening engine over a long recording, fed as the recorder feeds it (200 ms buffers) and
// polled after every buffer as the application's 0.2 s timer polls it.
#include "bench/recognition/wave_input.h"

#include "voice/voice_tag.h"

#include <cstdint>
#include <vector>

namespace recognition_bench {

inline constexpr int kBufferBytes = 8820; // 200 ms

struct Detection {
    int64_t position; // samples delivered when the poll saw it
    int32_t index;    // of the tag heard
};

struct ListeningRun {
    std::vector<Detection> detections;
    double cpu_seconds = 0; // delivering, scoring and polling
    double audio_seconds = 0;
    int64_t buffers = 0;
    int64_t scored_buffers = 0; // buffers the gate let through to the features and the matcher
};

ListeningRun listen(const std::vector<voice::VoiceTag>& tags, double sensitivity,
                    const Recording& stream);

} // namespace recognition_bench
