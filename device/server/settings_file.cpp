/*
 * Turns the device's settings text into a Settings value and back. Loading reads the file up to a
 * size limit, has the platform's parser split it into keys, and hands the values to strict parsers
 * that store a result on success alone, so a bad value leaves the default and adds a problem line.
 * Saving reads the current file again, merges the new values into its text so that comments and
 * foreign keys survive, then replaces the file through a temporary and a rename.
 */
#include "device/server/settings_file.h"

#include "platform/src/device_settings.h"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {

constexpr std::size_t kMaxSettingsBytes = platform::DeviceSettings::kMaxBytes;

std::string_view trim(std::string_view text) {
    return platform::DeviceSettings::trim(text);
}

// Folds ASCII letters alone and involves no locale; other bytes must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Takes the whole text or nothing: from_chars stops at the first character that is not part of the
// number, so "32x" leaves end short and fails, as does a number too big for int. A leading minus
// is accepted. On trailing characters value has already been changed, so callers parse into
// locals.
bool parse_int(std::string_view text, int& value) {
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string screen_value(const Settings& s) {
    return std::to_string(s.screen_width) + "x" + std::to_string(s.screen_height);
}

// settings_text uses a key's position here as its index into the written flags, and adds missing
// keys in this order.
constexpr const char* kKeys[] = {"screen", "depth", "platform", "telephony", "rotation", "oem"};

std::string value_of(const Settings& s, std::string_view key) {
    if (key == "screen")
        return screen_value(s);
    if (key == "depth")
        return std::to_string(s.depth);
    if (key == "platform")
        return s.platform;
    if (key == "rotation")
        return std::to_string(s.rotation);
    if (key == "oem")
        return s.oem;
    // Telephony is the fall-through: a key added to kKeys without its own branch above would be
    // written as on or off.
    return s.telephony ? "on" : "off";
}

} // namespace

bool parse_screen(std::string_view text, int& width, int& height) {
    text = trim(text);
    // For "240x320" the split is at 3, giving 240 and 320. Spaces are trimmed at the outer ends
    // but not around the x, so "240 x 320" fails in parse_int, and "240x320x2" fails on its second
    // half.
    std::size_t x = text.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string_view::npos || !parse_int(text.substr(0, x), w) ||
        !parse_int(text.substr(x + 1), h))
        return false;
    if (w < 64 || h < 64 || w > 2048 || h > 2048)
        return false;
    // Both outputs are stored after the last check, so a refused text leaves the caller's size as
    // it was.
    width = w;
    height = h;
    return true;
}

bool parse_depth(std::string_view text, int& depth) {
    int d = 0;
    if (!parse_int(trim(text), d) || (d != 16 && d != 32))
        return false;
    depth = d;
    return true;
}

bool parse_rotation(std::string_view text, int& degrees) {
    int d = 0;
    if (!parse_int(trim(text), d) || (d != 0 && d != 90 && d != 180 && d != 270))
        return false;
    degrees = d;
    return true;
}

bool parse_platform(std::string_view text, std::string& platform) {
    text = trim(text);
    // Stores the fixed spelling whatever case was typed, because other code compares the name
    // exactly, as ShellService does with "Smartphone".
    if (equal_ignoring_case(text, "PocketPC2003"))
        platform = "PocketPC2003";
    else if (equal_ignoring_case(text, "PocketPC"))
        platform = "PocketPC";
    else if (equal_ignoring_case(text, "Smartphone"))
        platform = "Smartphone";
    else
        return false;
    return true;
}

bool parse_oem(std::string_view text, std::string& oem) {
    text = trim(text);
    if (text.empty() || text.size() > 127)
        return false;
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // control characters and UTF-8 text would be refused.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    oem = std::string(text);
    return true;
}

bool parse_switch(std::string_view text, bool& on) {
    text = trim(text);
    for (const char* yes : {"on", "yes", "true", "1"})
        if (equal_ignoring_case(text, yes)) {
            on = true;
            return true;
        }
    for (const char* no : {"off", "no", "false", "0"})
        if (equal_ignoring_case(text, no)) {
            on = false;
            return true;
        }
    return false;
}

Settings settings_from_text(std::string_view text, std::vector<std::string>& problems) {
    Settings s;
    platform::DeviceSettings file = platform::DeviceSettings::parse(text);
    // A key the file lacks is no problem and keeps its default. The parsers below write straight
    // into s, which works because they leave their output alone when they fail.
    auto check = [&](const char* key, auto parse) {
        if (auto v = file.value(key); v && !parse(*v))
            problems.push_back(std::string("the setting ") + key + "=" + *v +
                               " is not understood; the default stays");
    };
    check("screen",
          [&](const std::string& v) { return parse_screen(v, s.screen_width, s.screen_height); });
    check("depth", [&](const std::string& v) { return parse_depth(v, s.depth); });
    check("platform", [&](const std::string& v) { return parse_platform(v, s.platform); });
    check("telephony", [&](const std::string& v) { return parse_switch(v, s.telephony); });
    check("rotation", [&](const std::string& v) { return parse_rotation(v, s.rotation); });
    check("oem", [&](const std::string& v) { return parse_oem(v, s.oem); });
    return s;
}

std::string settings_text(std::string_view old_text, const Settings& settings) {
    std::string out;
    bool written[std::size(kKeys)] = {};
    if (old_text.empty())
        out = "# Talkmesh device settings: one key=value a line\n";
    while (!old_text.empty()) {
        std::size_t end = old_text.find('\n');
        std::string_view line = old_text.substr(0, end);
        // A last line without a newline gives npos; the rest is then consumed without stepping
        // past the end. Such a line gains a newline in the output.
        old_text.remove_prefix(end == std::string_view::npos ? old_text.size() : end + 1);
        std::string_view content = trim(line);
        std::size_t equals = content.find('=');
        // One past the last index means the line is not one of our settings; such a line is copied
        // unchanged.
        std::size_t key_index = std::size(kKeys);
        if (!content.empty() && content.front() != '#' && equals != std::string_view::npos) {
            std::string_view key = trim(content.substr(0, equals));
            for (std::size_t k = 0; k < std::size(kKeys); ++k)
                if (key == kKeys[k])
                    key_index = k;
        }
        if (key_index == std::size(kKeys)) {
            out.append(line);
            out += '\n';
            continue;
        }
        if (written[key_index])
            continue; // a later repeat would override the value just set
        written[key_index] = true;
        // The line is rebuilt from the fixed key and the new value. With depth 16, an old text of
        // "depth=32" and "depth=24" on two lines becomes the single line "depth=16".
        out += std::string(kKeys[key_index]) + "=" + value_of(settings, kKeys[key_index]) + "\n";
    }
    for (std::size_t k = 0; k < std::size(kKeys); ++k)
        if (!written[k])
            out += std::string(kKeys[k]) + "=" + value_of(settings, kKeys[k]) + "\n";
    return out;
}

bool SettingsFile::exists() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0;
}

std::string SettingsFile::read_text() const {
    std::string text;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    while (text.size() < kMaxSettingsBytes) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of file and a read error both end the loop, and the text gathered so far is
        // returned.
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    // The loop tests the size before a read, so the last block can carry the text past the limit.
    if (text.size() > kMaxSettingsBytes)
        text.resize(kMaxSettingsBytes);
    return text;
}

Settings SettingsFile::load(std::vector<std::string>& problems) const {
    return settings_from_text(read_text(), problems);
}

bool SettingsFile::save(const Settings& settings) const {
    const std::string text = settings_text(read_text(), settings);
    // Beside the target, so the rename stays within one file system and readers see either the old
    // file or the new one.
    const std::string temporary = path_ + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure, so a partly written text does not replace the settings.
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    // close stands first so that it runs even after a failed write; its own error also stops the
    // rename.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace device
