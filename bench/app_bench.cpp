// The application's recognition as the Document does it, in a private device root without a
// device: one 2.2 s utterance scored against 100 trained commands and the best one chosen, and
// the CPU that listening for the magic word costs per second of audio, with the recorder's
// 200 ms buffers going through the Document's active buffer to its listening engine.
// Run by hand: build/bin/app_bench.
#include "app/document/document.h"

#include "tests/support/temp_device_root.h"

#include "foundation/active.h"
#include "voice/tag_builder.h"

#include "platform/com.h"
#include "platform/kernel.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kBufferBytes = 8820; // 200 ms, as the recorder delivers
constexpr int kLeadInBytes = 8820;
constexpr int kTrainedCommands = 100;

// Syllable-like tones and noise bursts, 16-bit little-endian, different for every seed.
std::vector<std::uint8_t> speech_like(int samples, std::uint32_t seed) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(2 * samples));
    std::uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        const int syllable = (i / 2500 + int(seed)) % 7;
        const double freq = 150.0 + 230.0 * syllable;
        double x = double((state >> 16) % 200) - 100.0;
        if (syllable % 3 == 0)
            x += 9000 * std::sin(2 * 3.14159265358979 * freq * i / kRate);
        else if (syllable % 3 == 1)
            x += double((state >> 8) % 12000) - 6000;
        const auto s = std::uint16_t(std::int16_t(x));
        out.push_back(std::uint8_t(s));
        out.push_back(std::uint8_t(s >> 8));
    }
    return out;
}

// 2.2 s as the recorder hands it over: the lead-in, silence, a word, silence.
std::vector<std::uint8_t> utterance(std::uint32_t seed) {
    std::vector<std::uint8_t> audio(kLeadInBytes + 2 * 4000, 0);
    const std::vector<std::uint8_t> word = speech_like(kRate, seed);
    audio.insert(audio.end(), word.begin(), word.end());
    audio.resize(std::size_t(2.2 * kRate) * 2, 0);
    return audio;
}

voice::VoiceTag trained_tag(std::uint32_t seed) {
    const std::vector<std::uint8_t> audio = utterance(seed);
    std::array<voice::TagVariant, voice::kVariantCount> variants;
    int start = 0, end = 0;
    voice::build_tag(audio.data() + kLeadInBytes, int(audio.size()) - kLeadInBytes, start, end,
                     voice::kBuildAllVariants, variants);
    return voice::VoiceTag(std::move(variants), voice::default_tag_value());
}

voice::PcmBuffer pcm(const std::uint8_t* bytes, int size) {
    return voice::PcmBuffer(liba::ByteBuffer(size, bytes), voice::kVoiceFormat);
}

// A Document with COM and a scheduler on this thread, as the program has them.
class Program {
public:
    Program() {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Bench");
        document_ = std::make_unique<Document>();
    }
    ~Program() {
        document_.reset();
        scheduler_.reset();
        CoUninitialize();
    }
    Document& document() { return *document_; }

private:
    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
};

void RecognizeAmongOneHundredCommands(benchmark::State& state) {
    Program program;
    Document& d = program.document();
    for (int i = 0; i < kTrainedCommands; ++i) {
        Command c(i % 2 ? TYPE_CONTACT : TYPE_APPLICATION, u"command", u"link", i);
        c.link += char16_t(u'a' + i % 26);
        c.voice = u"v";
        c.tag = trained_tag(std::uint32_t(i + 1));
        d.commands.push_back(c);
    }
    const std::vector<std::uint8_t> spoken = utterance(37);
    Command best;
    float score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.record_buffer.set_length(2.2);
        d.record_buffer.on_data(pcm(spoken.data(), int(spoken.size())));
        state.ResumeTiming();
        score = d.recognize(best);
        benchmark::DoNotOptimize(score);
    }
    state.counters["best_score"] = score;
    state.counters["best_is_spoken"] = best.id == 36 ? 1 : 0;
}
BENCHMARK(RecognizeAmongOneHundredCommands)->Unit(benchmark::kMillisecond);

// CPU seconds of the whole process (the active buffer's worker included) per second of audio.
void ListeningCpuPerSecondOfAudio(benchmark::State& state) {
    Program program;
    Document& d = program.document();
    Command magic(TYPE_MAGIC, u"Magic", u"magic commands/word", 0);
    magic.voice = u"magic";
    magic.tag = trained_tag(5);
    d.commands.push_back(magic);
    d.user_wants_magic = true;
    d.load_magic_tags();
    // The microphone is the benchmark's: its buffers go where the recorder's would.
    if (d.recorder)
        d.recorder->set_consumer(nullptr);
    d.air_buffer.set_consumer(&d.air_engine);

    // Ten seconds of speech and silence, the magic word among them.
    std::vector<std::uint8_t> audio;
    for (std::uint32_t seed : {11u, 5u, 23u, 40u, 7u}) {
        const std::vector<std::uint8_t> part = utterance(seed);
        audio.insert(audio.end(), part.begin(), part.end());
    }
    audio.resize(std::size_t(10 * kRate * 2), 0);
    const double audio_seconds = double(audio.size()) / (2.0 * kRate);

    double cpu_seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (std::size_t offset = 0; offset + kBufferBytes <= audio.size(); offset += kBufferBytes)
            d.air_buffer.on_data(pcm(audio.data() + offset, kBufferBytes));
        while (d.air_buffer.queued_bytes() > 0)
            Sleep(1);
        Sleep(20); // the last buffer taken off the queue is still being matched
        cpu_seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(d.air_engine.is_recognized());
    }
    const double iterations = double(state.iterations());
    state.counters["cpu_per_audio_second"] = cpu_seconds / (audio_seconds * iterations);
    state.counters["magic_word_heard"] = d.air_engine.is_recognized() ? 1 : 0;
}
BENCHMARK(ListeningCpuPerSecondOfAudio)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Only the benchmark's own root, and no device started for it.
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    test_support::TempDeviceRoot root;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
