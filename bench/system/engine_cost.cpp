#include "bench/system/engine_cost.h"

#include "bench/system/instruction_counter.h"

#include "voice/air_engine.h"
#include "voice/pcm_buffer.h"

#include <algorithm>
#include <ctime>

namespace system_bench {
namespace {

constexpr int kRate = 22050;
constexpr std::size_t kBufferBytes = 8820; // the recorder's 200 ms
constexpr int kRuns = 21;                  // a run is a few ms of CPU: many, for a steady median

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Feeds the samples as the listening queue does: one buffer at a time under the engine's lock,
// the result taken as soon as the engine has one.
void listen(voice::AirEngine& engine, const std::vector<std::uint8_t>& samples) {
    for (std::size_t at = 0; at + 1 < samples.size(); at += kBufferBytes) {
        const std::size_t n = std::min(kBufferBytes, samples.size() - at) & ~std::size_t(1);
        const voice::PcmBuffer buffer(liba::ByteBuffer(int(n), samples.data() + at),
                                      voice::kVoiceFormat);
        {
            os::ScopeLock guard(&engine.lock());
            engine.on_data(buffer);
        }
        if (engine.is_recognized())
            engine.take_result();
    }
}

} // namespace

EngineCost engine_cost(const voice::VoiceTag& magic_word, double sensitivity,
                       const std::vector<std::uint8_t>& samples) {
    const double audio_seconds = double(samples.size() / 2) / kRate;
    EngineCost cost;
    if (audio_seconds <= 0)
        return cost;
    std::vector<double> cpu, instructions;
    for (int run = 0; run < kRuns; ++run) {
        voice::AirEngine engine;
        engine.set_tags({magic_word});
        engine.set_sensitivity(sensitivity);
        const InstructionCounter counter(0);
        const double start = thread_cpu_ms();
        listen(engine, samples);
        cpu.push_back((thread_cpu_ms() - start) / audio_seconds);
        if (counter.ok())
            instructions.push_back(counter.read() / audio_seconds);
        else
            cost.instructions_error = counter.error();
    }
    cost.cpu_ms_per_second = median(cpu);
    if (!instructions.empty())
        cost.instructions_per_second = median(instructions);
    return cost;
}

} // namespace system_bench
