/*
 * Handles a command's stored form, its score and the names of its voice files. Loading reads the
 * attributes and then the voice template; saving writes the attributes alone, as the template
 * lives in its own file. is_voice_name guards both ways to those files: load asks it before it
 * opens a template, and make_voice_name before it offers a candidate.
 */
#include "app/document/command.h"

#include "app/document/text_helpers.h"

#include "foundation/file_info.h"
#include "foundation/path.h"
#include "foundation/text.h"

#include <cmath>

using liba::operator<<;

namespace {

constexpr int kVoiceCandidates = 1000;
// With ".tag" and the folder it still fits a handheld path.
constexpr std::size_t kLongestVoice = 200;

// A missing attribute and one that is no number both read as 0, which as a type means TYPE_MAGIC.
std::int32_t read_int(const os::XmlNode& element, const char16_t* name) {
    std::u16string text;
    int value = 0;
    if (!os::xml_get_attribute(element, name, text) || !liba::string_to_int(text, value))
        return 0;
    return value;
}

std::u16string read_text(const os::XmlNode& element, const char16_t* name) {
    std::u16string text;
    os::xml_get_attribute(element, name, text);
    return text;
}

std::u16string decimal(std::int32_t value) {
    std::u16string text;
    text << int(value);
    return text;
}

} // namespace

Command::Command(std::int32_t type, std::u16string name, std::u16string link, std::int32_t id)
    : type(type), name(std::move(name)), link(std::move(link)), id(id) {}

Command Command::load(const os::XmlNode& element) {
    Command c;
    c.type = read_int(element, u"type");
    c.name = read_text(element, u"name");
    c.link = read_text(element, u"link");
    c.id = read_int(element, u"id");
    c.voice = read_text(element, u"voice");
    // The voice comes from a stored file and becomes part of a path, so it is checked before use.
    // A refused voice keeps its text but loads no tag.
    if (is_voice_name(c.voice))
        c.tag = voice::VoiceTag::load(voice_tag_path(c.voice));
    return c;
}

void Command::save(const os::XmlNode& element) const {
    os::xml_set_attribute(element, u"type", decimal(type));
    os::xml_set_attribute(element, u"name", name);
    os::xml_set_attribute(element, u"link", link);
    os::xml_set_attribute(element, u"id", decimal(id));
    os::xml_set_attribute(element, u"voice", voice);
}

bool find_command(const std::vector<Command>& list, const Command& command, std::size_t& index) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == command) {
            index = i;
            return true;
        }
    }
    return false;
}

std::optional<float> recognition_score(const Command& command, float distance) {
    if (command.tag.is_null())
        return std::nullopt;
    const float value = command.tag.value();
    // Written as a negation so that a NaN is refused too; isfinite then catches infinity. With a
    // value of 2, a distance of 0.5 scores 75, a distance of 2 scores 0 and a distance of 3 scores
    // -50.
    if (!(value > 0.0f) || !std::isfinite(value))
        return std::nullopt;
    return 100.0f - distance / value * 100.0f;
}

bool is_voice_name(const std::u16string& voice) {
    if (voice.empty() || voice.size() > kLongestVoice || sanitize_file_name(voice) != voice)
        return false;
    bool only_dots_and_blanks = true;
    for (char16_t c : voice) {
        if (c < 0x20 || c == 0x7F || c == u'"' || c == u'|')
            return false;
        if (c != u'.' && c != u' ')
            only_dots_and_blanks = false;
    }
    return !only_dots_and_blanks;
}

std::u16string voice_tag_path(const std::u16string& voice) {
    return os::join_path(kCommandsFolder, voice + u".tag");
}

std::u16string voice_wave_path(const std::u16string& voice) {
    return os::join_path(kCommandsFolder, voice + u".wav");
}

std::u16string make_voice_name(const Command& command) {
    const std::u16string base = sanitize_file_name(os::base_name(command.link));
    for (int i = 0; i < kVoiceCandidates; ++i) {
        std::u16string candidate = base;
        if (i > 0)
            candidate << u" " << i;
        // The number adds to the length: a base of 200 units passes alone, but with " 1" it has
        // 202 and the search ends without a name.
        if (!is_voice_name(candidate))
            return u"";
        // Either file makes the stem taken, so a leftover recording without a template is not
        // overwritten.
        if (!os::FileInfo(voice_tag_path(candidate)).exists() &&
            !os::FileInfo(voice_wave_path(candidate)).exists())
            return candidate;
    }
    return u"";
}
