/*
 * Turns a macro into the bytes of its file and back. encode_macro appends fields to a growing
 * vector; decode_macro reads them in the same order through a Bytes cursor, checks each length and
 * count before relying on it, and leaves through refuse() at the first field that does not fit.
 * The two must change together, since nothing in the file tells one layout from another.
 */
#include "recorder/macro_file.h"

namespace stepcaster {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A forward cursor over the caller's bytes, which it refers to and does not copy, so the vector
// must outlive it.
class Bytes {
public:
    explicit Bytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - at_; }
    // Leaves the cursor and v alone when fewer than four bytes remain.
    bool u32(std::uint32_t& v) {
        if (left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(bytes_[at_ + std::size_t(i)]) << (8 * i);
        at_ += 4;
        return true;
    }
    // Unchecked, like skip(): the caller first makes sure that left() covers the bytes.
    std::uint16_t u16_at(std::size_t offset) const {
        return std::uint16_t(bytes_[at_ + offset] | (bytes_[at_ + offset + 1] << 8));
    }
    void skip(std::size_t n) { at_ += n; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

std::optional<Macro> refuse(std::string* why, const char* text) {
    if (why)
        *why = text;
    return std::nullopt;
}

} // namespace

std::vector<std::uint8_t> encode_macro(const Macro& macro) {
    std::vector<std::uint8_t> out;
    const std::u16string target = macro.target.substr(0, kMaxTarget);
    const std::uint32_t length = std::uint32_t(2 * target.size());
    put_u32(out, length);
    for (char16_t c : target) {
        out.push_back(std::uint8_t(c & 0xFF));
        out.push_back(std::uint8_t(c >> 8));
    }
    // For the target "Today" the length is 10: ten bytes of text above, ten zeros here, which
    // decode_macro skips unread.
    out.insert(out.end(), length, 0);
    put_u32(out, std::uint32_t(macro.events.size()));
    for (const MacroEvent& e : macro.events) {
        put_u32(out, e.type);
        if (e.type == MacroEvent::DelayEvent) {
            put_u32(out, e.milliseconds);
        } else {
            put_u32(out, e.x);
            put_u32(out, e.y);
            put_u32(out, e.flags);
        }
    }
    return out;
}

std::optional<Macro> decode_macro(const std::vector<std::uint8_t>& bytes, std::string* why) {
    Bytes in(bytes);
    std::uint32_t length = 0;
    if (!in.u32(length))
        return refuse(why, "it ends before the target's length");
    if (length % 2 != 0 || length > 2 * kMaxTarget)
        return refuse(why, "its target's length is not an even count up to 520");
    if (in.left() < 2 * std::size_t(length))
        return refuse(why, "it ends inside the target");
    Macro macro;
    for (std::size_t i = 0; i < length; i += 2)
        macro.target += char16_t(in.u16_at(i));
    in.skip(2 * std::size_t(length));
    std::uint32_t count = 0;
    if (!in.u32(count))
        return refuse(why, "it ends before the event count");
    // Every event takes at least eight bytes.
    if (count > in.left() / 8)
        return refuse(why, "its event count is more than the file holds");
    // The check above keeps a damaged count from reserving huge memory: 20 bytes left allow at
    // most 2 events.
    macro.events.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t type = 0;
        MacroEvent e;
        if (!in.u32(type))
            return refuse(why, "it ends inside an event");
        // A pause leaves the type at its default, DelayEvent.
        if (type == MacroEvent::DelayEvent) {
            if (!in.u32(e.milliseconds))
                return refuse(why, "it ends inside an event");
        } else if (type == MacroEvent::StylusEvent) {
            e.type = MacroEvent::StylusEvent;
            if (!in.u32(e.x) || !in.u32(e.y) || !in.u32(e.flags))
                return refuse(why, "it ends inside an event");
        } else {
            return refuse(why, "it holds an event of an unknown type");
        }
        macro.events.push_back(e);
    }
    return macro;
}

} // namespace stepcaster
