#pragma once
// The listening engine: hears a trained word (the magic word) in the running microphone stream.
// It is the consumer behind the listening queue, so on_data runs on that queue's worker for every
// 200 ms buffer. Silence is only kept as a one-second pre-roll; sound is turned into features and
// scored against every tag. The UI thread polls is_recognized and then takes the result.
#include "voice/feature_history.h"
#include "voice/pcm_link.h"
#include "voice/voice_tag.h"

#include "foundation/byte_buffer.h"

#include <cstdint>
#include <vector>

namespace voice {

class AirEngine : public PcmConsumer {
public:
    // A sample whose magnitude reaches the level threshold counts as sound. The threshold adapts
    // to the signal between these bounds, starting at the top.
    static constexpr int32_t kMaxLevelThreshold = 16384;
    static constexpr int32_t kMinLevelThreshold = 3276;
    // A second at 22,050 Hz: this long without sound is silence, and the pre-roll holds as much.
    static constexpr int32_t kQuietSamples = 22050;
    static constexpr int kPreRollBytes = 44100;
    // A match is reported once this many samples have passed without a better one.
    static constexpr int32_t kReportDelaySamples = 11025;

    // Everything the engine counts, read at once under its lock.
    struct State {
        int32_t best_index;
        double best;
        int32_t samples_since_best;
        int32_t level_threshold;
        int32_t quiet_samples;
        int32_t pre_roll_fill;
        double sensitivity;
    };

    AirEngine();
    ~AirEngine() override;

    // 16-bit mono samples.
    void on_data(const PcmBuffer& buffer) override;

    // Resets the engine and listens for copies of these handles from now on.
    void set_tags(const std::vector<VoiceTag>& tags);
    // A copy of the tag list, made under the lock.
    std::vector<VoiceTag> tags();
    // A best score below the sensitivity counts as a match. A new value resets the engine.
    void set_sensitivity(double value);
    // A match has stood for more than half a second without a better one.
    bool is_recognized();
    // The index in the tag list of the best match (-1 for none); resets the engine, so the same
    // sound is never reported twice.
    int32_t take_result();
    // Forgets the sound heard so far; keeps the level threshold, the sensitivity and the tags.
    void reset();

    State state();
    // The features of the sound heard; read it only while no buffer is being delivered (under
    // lock()).
    const FeatureHistory& history() const { return history_; }

private:
    void reset_locked();
    void keep_as_pre_roll(const uint8_t* bytes, int length);
    void score(const uint8_t* bytes, int length);

    FeatureHistory history_;
    std::vector<VoiceTag> tags_;
    double sensitivity_ = 1.0;
    int32_t best_index_ = -1;
    double best_ = 1.0;
    int32_t samples_since_best_ = 0;
    int32_t level_threshold_ = kMaxLevelThreshold;
    int32_t quiet_samples_ = kQuietSamples;
    int32_t pre_roll_fill_ = 0;
    // A ring: the newest byte kept is the one before pre_roll_end_, so silence is copied once
    // instead of being moved along with every buffer.
    liba::ByteBuffer pre_roll_;
    int32_t pre_roll_end_ = 0;
};

} // namespace voice
