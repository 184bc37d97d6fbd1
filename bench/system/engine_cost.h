#pragma once
// What the listening engine alone costs on a stretch of audio, measured in the benchmark's own
// process on the samples the program heard: the same magic-word template and sensitivity, the
// same 200 ms buffers, and the Document's taking of each result.
#include "voice/voice_tag.h"

#include <cstdint>
#include <string>
#include <vector>

namespace system_bench {

struct EngineCost {
    double cpu_ms_per_second = 0;        // CPU of the calling thread per second of audio
    double instructions_per_second = -1; // -1 when the processor's counters are not available
    std::string instructions_error;      // why, then
};

// The median of a few runs over `samples` (16-bit mono at 22,050 Hz), each on a fresh engine.
EngineCost engine_cost(const voice::VoiceTag& magic_word, double sensitivity,
                       const std::vector<std::uint8_t>& samples);

} // namespace system_bench
