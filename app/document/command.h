#pragma once
// One thing the user can say: a magic word, a contact's number, a program, document or system
// action, or a recorded macro. A trained command has a voice: the stem of its recording (".wav")
// and voice template (".tag") in the program's "commands" folder.
#include "foundation/xml.h"
#include "voice/voice_tag.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum CommandType : std::int32_t {
    TYPE_MAGIC = 0,
    TYPE_CONTACT = 1,
    TYPE_APPLICATION = 2,
    TYPE_MACROS = 3,
};

// The folder of the voice files and of commands.xml.
inline constexpr const char16_t* kCommandsFolder = u"%app_path%/commands";
inline constexpr const char16_t* kCommandsFile = u"commands.xml";
// Links of system actions begin with this.
inline constexpr const char16_t* kSystemCommandsPrefix = u"system commands/";

struct Command {
    std::int32_t type = TYPE_MAGIC;
    std::u16string name;
    std::u16string link;
    std::int32_t id = 0; // contact object id for TYPE_CONTACT
    std::u16string voice;
    voice::VoiceTag tag; // shared by copies

    Command() = default;
    Command(std::int32_t type, std::u16string name, std::u16string link, std::int32_t id);

    // The same command: equal links (exactly) and ids.
    bool operator==(const Command& other) const { return link == other.link && id == other.id; }

    // The attributes of a "Command" element; a voice's template is loaded when it is a voice
    // name (a file that cannot be read gives an empty tag).
    static Command load(const os::XmlNode& element);
    void save(const os::XmlNode& element) const;
};

// Index of the first command equal to `command`.
bool find_command(const std::vector<Command>& list, const Command& command, std::size_t& index);

// A recognition's score of the command from the smallest distance of its variants:
// 100 - distance / value * 100 with the tag's acceptance value. Nothing for a command that cannot
// be scored: without a tag, or with an acceptance value that is not a number above 0.
std::optional<float> recognition_score(const Command& command, float distance);

// Whether a stored voice may name files in the commands folder: non-empty, already in the form
// the naming gives (lower case, no path separators or reserved characters), no control
// characters, not only dots and blanks, and short enough for a file name.
bool is_voice_name(const std::u16string& voice);

// The voice files of a stem.
std::u16string voice_tag_path(const std::u16string& voice);
std::u16string voice_wave_path(const std::u16string& voice);

// A free voice stem for the command: the sanitised file name of its link without extension, then
// that name with " 1" ... " 999". Empty when there is no usable name: the base is empty or every
// candidate is taken, so training must not go on (two commands would share files).
std::u16string make_voice_name(const Command& command);
