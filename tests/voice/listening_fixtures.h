#pragma once
// Driving the listening engine in tests: templates trained the way the application trains them,
// and audio delivered in the recorder's 200 ms buffers with one poll after each, as the
// application polls.
#include "voice/air_engine.h"
#include "voice/pcm_link.h"
#include "voice/tag_builder.h"
#include "voice/voice_tag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace voice_test {

inline constexpr int kBufferBytes = 8820; // 200 ms
inline constexpr int kBufferSamples = 4410;
inline constexpr int kLeadInBytes = 8820;     // dropped from every training recording
inline constexpr int kRecordingBytes = 97020; // the 2.2 s training window

// A template from one training recording (of which the application keeps 2.2 s): the first
// 200 ms dropped, three variants, value 0.2. The null tag when no speech was found.
inline voice::VoiceTag train_tag(const std::vector<uint8_t>& recording) {
    const int held = static_cast<int>(std::min<size_t>(recording.size(), kRecordingBytes));
    if (held <= kLeadInBytes)
        return voice::VoiceTag();
    std::array<voice::TagVariant, voice::kVariantCount> variants;
    int start = 0;
    int end = 0;
    voice::build_tag(recording.data() + kLeadInBytes, held - kLeadInBytes, start, end,
                     voice::kBuildAllVariants, variants);
    if (start >= end)
        return voice::VoiceTag();
    return voice::VoiceTag(std::move(variants), voice::default_tag_value());
}

inline voice::PcmBuffer pcm(const uint8_t* bytes, int count) {
    return voice::PcmBuffer(liba::ByteBuffer(count, bytes), voice::kVoiceFormat);
}

// The microphone's side of the link: pushes audio into the engine as the queue's worker does.
class Microphone : public voice::PcmSource {
public:
    explicit Microphone(voice::AirEngine& engine) : engine_(engine) { set_consumer(&engine); }
    ~Microphone() override { set_consumer(nullptr); }
    voice::PcmBuffer get_data(int) override { return voice::PcmBuffer(); }

    // Delivers `audio` in 200 ms buffers (the last may be shorter) and polls after each; returns
    // the sample positions (end of the buffer before the poll) of the results taken.
    struct Detection {
        int64_t position;
        int32_t index;
    };
    std::vector<Detection> play(const std::vector<uint8_t>& audio) {
        std::vector<Detection> found;
        for (size_t offset = 0; offset < audio.size(); offset += kBufferBytes) {
            deliver(audio, offset);
            if (engine_.is_recognized())
                found.push_back({position_, engine_.take_result()});
        }
        return found;
    }
    // Delivers the 200 ms buffer of `audio` that begins at byte `offset`, without polling.
    void deliver(const std::vector<uint8_t>& audio, size_t offset) {
        const int count = static_cast<int>(std::min<size_t>(kBufferBytes, audio.size() - offset));
        feed_consumer(pcm(audio.data() + offset, count));
        position_ += count / 2;
    }
    int64_t position() const { return position_; }

private:
    voice::AirEngine& engine_;
    int64_t position_ = 0;
};

inline std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace voice_test
