#pragma once
// Training and recognition as the application does them: a 2.2 s recording whose first 200 ms
// are dropped; templates of three variants with the value 0.2; every command scored with the
// smallest distance of its three variants, score = 100 - 100 x distance / value, and the highest
// score above 0 wins.
#include "bench/recognition/wave_input.h"

#include "voice/feature_history.h"
#include "voice/voice_tag.h"

#include <string>
#include <vector>

namespace recognition_bench {

inline constexpr int kRecordingBytes = 97020; // 2.2 s
inline constexpr int kLeadInBytes = 8820;     // 200 ms

struct Command {
    std::string name;
    voice::VoiceTag tag;
};

// The template of one training take, or the null tag when no speech was found. Audio beyond the
// 2.2 s the application records is not used.
voice::VoiceTag train(const Recording& take);

// CPU seconds spent on the two steps of recognition, and the audio they covered.
struct RecognitionCost {
    double features = 0;
    double scoring = 0;
    double audio_seconds = 0;
    double command_seconds = 0; // audio seconds scored, once for every command scored
    RecognitionCost& operator+=(const RecognitionCost& other) {
        features += other.features;
        scoring += other.scoring;
        audio_seconds += other.audio_seconds;
        command_seconds += other.command_seconds;
        return *this;
    }
};

struct Recognition {
    int winner = -1; // index in the command list, -1 when nothing scored above 0
    float score = 0;
};

class Recogniser {
public:
    explicit Recogniser(const std::vector<Command>& commands) : commands_(commands) {}
    Recognition recognise(const Recording& take);
    const RecognitionCost& cost() const { return cost_; }

private:
    const std::vector<Command>& commands_;
    voice::FeatureHistory history_;
    RecognitionCost cost_;
};

} // namespace recognition_bench
