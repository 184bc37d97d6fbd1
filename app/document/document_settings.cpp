// The user's settings and the state the Document publishes for the Today item, all under the
// settings key and its mutex; and switching the continuous listening that the state decides.
#include "app/document/document.h"

#include "foundation/log.h"
#include "foundation/named_mutex_lock.h"
#include "foundation/path.h"
#include "foundation/registry.h"

namespace {

struct BoolSetting {
    const char16_t* name;
    bool Document::*member;
};

constexpr BoolSetting kBoolSettings[] = {
    {u"UserWantsMagic", &Document::user_wants_magic},
    {u"DetectIncoming", &Document::detect_incoming},
    {u"MagicOnlyExternalPower", &Document::magic_only_external_power},
    {u"MagicSensitivity", &Document::magic_sensitivity},
    {u"PlaySound", &Document::play_sound},
    {u"PlayCommands", &Document::play_commands},
    {u"WaitConfirmation", &Document::wait_confirmation},
};

constexpr const char16_t* kMagicWordLink = u"magic commands/word";
constexpr double kStrictSensitivity = 0.5;
constexpr double kNormalSensitivity = 1.0;

const char* yes_no(bool value) {
    return value ? "true" : "false";
}

} // namespace

void publish_flag(const char16_t* name, bool value) {
    os::reg_write_dword(kSettingsKey, name, value ? 1 : 0);
}

void Document::load_settings() {
    {
        os::NamedMutexLock lock(kSettingsMutex);
        for (const BoolSetting& setting : kBoolSettings) {
            DWORD value = 0;
            if (os::reg_read_dword(kSettingsKey, setting.name, value))
                this->*setting.member = value != 0;
        }
        os::reg_read_string(kSettingsKey, u"Language", language);
    }
    // The file and the forms that reload their texts need no lock of the registry.
    properties.load_language(os::join_path(u"%app_path%", language + u".lng"));
}

void Document::save_settings() {
    os::NamedMutexLock lock(kSettingsMutex);
    for (const BoolSetting& setting : kBoolSettings)
        os::reg_write_dword(kSettingsKey, setting.name, this->*setting.member ? 1 : 0);
    os::reg_write_string(kSettingsKey, u"Language", language);
}

void Document::hold_magic_state(bool hold) {
    magic_state_held_ = hold;
    if (!hold && magic_state_pending_)
        update_magic_state();
}

void Document::update_magic_state() {
    // A call, a power change or a "magic" command line while an utterance is recorded would
    // take the microphone from it; the change waits for the recording's end, or for the end of
    // the recognition that holds the state.
    if (is_recording_utterance() || magic_state_held_) {
        os::log_stream() << "update_magic_state deferred while recording\n";
        magic_state_pending_ = true;
        return;
    }
    magic_state_pending_ = false;
    magic_enable = false;
    tags_exist = false;
    for (const Command& c : commands) {
        if (c.type != TYPE_MAGIC)
            tags_exist = true;
        else if (c.link == kMagicWordLink)
            magic_enable = true;
    }
    magic_enable = magic_enable && system_state;
    os::log_stream() << "update_magic_state magic_enable=" << yes_no(magic_enable)
                     << " system_state=" << yes_no(system_state) << "\n";
    {
        // Held for the registry only: opening the microphone and the observers' work must not
        // keep the Today item waiting.
        os::NamedMutexLock lock(kSettingsMutex);
        publish_flag(u"MagicEnable", magic_enable);
        publish_flag(u"TagsExist", tags_exist);
    }
    turn_air_recording(user_wants_magic && magic_enable);
    notify(EVENT_MAGIC_STATE);
}

void Document::load_magic_tags() {
    std::vector<voice::VoiceTag> tags(1);
    for (const Command& c : commands)
        if (c.type == TYPE_MAGIC && c.link == kMagicWordLink)
            tags[0] = c.tag;
    air_engine.set_tags(tags);
    air_engine.set_sensitivity(magic_sensitivity ? kStrictSensitivity : kNormalSensitivity);
    update_magic_state();
}

bool Document::is_listening() const {
    return air_buffer.consumer() == &air_engine;
}

void Document::turn_air_recording(bool on) {
    os::log_stream() << "turn_air_recording " << yes_no(on) << "\n";
    stop_sound();
    if (!on) {
        stop_audio_path();
        return;
    }
    air_engine.reset();
    air_buffer.set_consumer(&air_engine);
    if (recorder)
        recorder->set_consumer(nullptr);
    recorder = std::make_unique<voice::RecorderPCM>(1, 22050, 16);
    recorder->set_consumer(&air_buffer);
    recorder->start();
}
