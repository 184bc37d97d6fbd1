// Utterance recordings of 2.2 s, their features for a recognition, and training a command's
// voice from one.
#include "app/document/document.h"
#include "app/document/safe_file.h"

#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/named_mutex_lock.h"
#include "voice/speech_presence.h"
#include "voice/tag_builder.h"
#include "voice/wave_file_writer.h"

#include <algorithm>
#include <array>

namespace {

constexpr double kUtteranceSeconds = 2.2;
// The start of every utterance holds the tap or key that began it.
constexpr int kLeadInBytes = 8820;
constexpr float kNewTagValue = 0.2f;

// The utterance held by the record buffer, without its lead-in.
liba::ByteBuffer recorded_utterance(voice::RecordBuffer& buffer) {
    const voice::PcmBuffer all = buffer.take(buffer.seconds());
    if (all.size() <= kLeadInBytes)
        return liba::ByteBuffer();
    return liba::ByteBuffer(all.data, kLeadInBytes, all.size() - kLeadInBytes);
}

bool write_tag(const std::u16string& path, const voice::VoiceTag& tag) {
    os::File file(path, os::File::WRITE);
    return file.is_open() && tag.save(file);
}

bool write_wave(const std::u16string& path, const liba::ByteBuffer& samples) {
    // The header gets its sizes when the writer closes, before the file is flushed.
    voice::WaveFileWriter writer(path);
    writer.on_data(voice::PcmBuffer(samples, voice::kVoiceFormat));
    return writer.is_ok() && writer.data_bytes() == std::uint32_t(samples.size());
}

} // namespace

bool Document::is_recording_utterance() const {
    return duration_meter.consumer() == &record_buffer;
}

void Document::start_recording() {
    remember_active_task();
    turn_air_recording(false);
    record_buffer.set_length(kUtteranceSeconds);
    duration_meter.reset();
    duration_meter.set_consumer(&record_buffer);
    if (recorder)
        recorder->set_consumer(nullptr);
    recorder = std::make_unique<voice::RecorderPCM>(1, 22050, 16);
    recorder->set_consumer(&duration_meter);
    recorder->start();
    os::NamedMutexLock lock(kSettingsMutex);
    publish_flag(u"Recording", true);
}

void Document::stop_audio_path() {
    if (recorder) {
        recorder->set_consumer(nullptr);
        recorder.reset();
        duration_meter.set_consumer(nullptr);
        air_buffer.set_consumer(nullptr);
    }
    os::NamedMutexLock lock(kSettingsMutex);
    publish_flag(u"Recording", false);
}

void Document::stop_recording() {
    stop_audio_path();
    if (magic_state_pending_ && !magic_state_held_)
        update_magic_state();
}

double Document::recording_progress() {
    if (!duration_meter.consumer())
        return 0.0;
    return std::min(1.0, duration_meter.seconds() * (1.0 / kUtteranceSeconds));
}

bool Document::utterance_features(voice::TagVariant& features) {
    stop_recording();
    const liba::ByteBuffer samples = recorded_utterance(record_buffer);
    // A silent recording matches nothing, not even a command trained on silence long ago.
    if (!voice::speech_stands_out(samples.data(), samples.size())) {
        features = voice::TagVariant();
        return false;
    }
    features = voice::utterance_features(samples.data(), samples.size());
    return features.frame_count > 0;
}

bool Document::train(Command& command) {
    stop_recording();
    training_refusal = TrainingRefusal::NoSpeech;
    const liba::ByteBuffer samples = recorded_utterance(record_buffer);
    // The endpoint rule finds a span even in silence; a muted microphone trains nothing.
    if (!voice::speech_stands_out(samples.data(), samples.size())) {
        os::log_stream() << "Document::train: no speech in the recording\n";
        return false;
    }
    // Speech the window's end cut off would be stored clipped and then match poorly.
    if (voice::speech_runs_to_end(samples.data(), samples.size())) {
        os::log_stream() << "Document::train: the speech runs into the end of the recording\n";
        training_refusal = TrainingRefusal::SpokenLate;
        return false;
    }
    std::array<voice::TagVariant, voice::kVariantCount> variants;
    int start = 0;
    int end = 0;
    voice::build_tag(samples.data(), samples.size(), start, end, voice::kBuildAllVariants,
                     variants);
    if (start >= end) {
        os::log_stream() << "Document::train: no speech in the recording\n";
        return false;
    }
    if (command.voice.empty()) {
        // Two commands sharing one voice's files would overwrite each other's.
        const std::u16string voice = make_voice_name(command);
        if (voice.empty()) {
            os::log_stream() << "Document::train: no free voice name for " << command.link << "\n";
            training_refusal = TrainingRefusal::NoVoiceName;
            return false;
        }
        command.voice = voice;
    } else if (!is_voice_name(command.voice)) {
        training_refusal = TrainingRefusal::NoVoiceName;
        return false;
    }
    command.tag = voice::VoiceTag(std::move(variants), kNewTagValue);
    const liba::ByteBuffer speech(samples, start, end - start);

    os::create_directories(kCommandsFolder);
    const voice::VoiceTag tag = command.tag;
    if (!replace_file(voice_tag_path(command.voice),
                      [&](const std::u16string& temporary) { return write_tag(temporary, tag); }))
        os::log_stream() << "Document::train: " << command.voice << ".tag was not written\n";
    if (!replace_file(voice_wave_path(command.voice), [&](const std::u16string& temporary) {
            return write_wave(temporary, speech);
        }))
        os::log_stream() << "Document::train: " << command.voice << ".wav was not written\n";

    put_command(commands, command);
    save_commands();
    load_magic_tags();
    build_available();
    // After the listening is switched: switching it on stops any sound, and the listen poll
    // keeps the microphone off while this one plays.
    play(command);
    training_refusal = TrainingRefusal::None;
    return true;
}
