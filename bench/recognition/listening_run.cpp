/*
 * Replays a recording through the listening engine one recorder-sized buffer at a time, asking for
 * a result after each buffer and noting where in the audio each detection surfaced. The engine is
 * set up before the clock is created, so the CPU figure covers the loop and not the set-up.
 */
#include "bench/recognition/listening_run.h"

#include "bench/recognition/cpu_clock.h"

#include "voice/air_engine.h"

#include <algorithm>

namespace recognition_bench {

namespace {

// The recorder's end of the link.
class StreamSource : public voice::PcmSource {
public:
    // Nothing is pulled from this source: listen() pushes every buffer through feed_consumer().
    voice::PcmBuffer get_data(int) override { return voice::PcmBuffer(); }
};

} // namespace

ListeningRun listen(const std::vector<voice::VoiceTag>& tags, double sensitivity,
                    const Recording& stream) {
    ListeningRun run;
    voice::AirEngine engine;
    engine.set_tags(tags);
    engine.set_sensitivity(sensitivity);
    StreamSource source;
    source.set_consumer(&engine);
    int64_t position = 0;
    CpuClock clock;
    // The last buffer may be shorter: 20,000 bytes go out as 8,820, 8,820 and 2,360.
    for (size_t offset = 0; offset < stream.bytes.size(); offset += kBufferBytes) {
        const int count =
            static_cast<int>(std::min<size_t>(kBufferBytes, stream.bytes.size() - offset));
        source.feed_consumer(voice::PcmBuffer(liba::ByteBuffer(count, stream.bytes.data() + offset),
                                              voice::kVoiceFormat));
        // Two bytes make a sample, so a detection seen after the third full buffer gets position
        // 13,230.
        position += count / 2;
        ++run.buffers;
        // A buffer kept as pre-roll leaves some fill; a scored one empties it.
        if (engine.state().pre_roll_fill == 0)
            ++run.scored_buffers;
        if (engine.is_recognized())
            run.detections.push_back({position, engine.take_result()});
    }
    run.cpu_seconds = clock.lap();
    run.audio_seconds = stream.seconds();
    source.set_consumer(nullptr);
    return run;
}

} // namespace recognition_bench
