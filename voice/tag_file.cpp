// The ".tag" file: little-endian, no magic number. The acceptance value (32-bit float), then three
// variants, each: frame count N, part start[3], part end[3], part count (32-bit each), N frames of
// four 16-bit normalised values, N frames of four 32-bit raw values: 32 + 24 * N bytes.
#include "voice/voice_tag.h"

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/resource.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace voice {

namespace {

// Longer templates could not be padded for scoring inside the 512-frame history.
constexpr int32_t kMaxTagFrames = 484;
// Eight 32-bit fields: the frame count, three starts, three ends and the part count.
constexpr int kVariantHeaderBytes = 32;
// Four 16-bit values take 8 bytes and four 32-bit values take 16.
constexpr int kFrameBytes = 24;
// Three variants without frames: 4 + 3 * 32 = 100 bytes.
constexpr int kMinFileBytes = 4 + kVariantCount * kVariantHeaderBytes;
// Three variants of 484 frames: 4 + 3 * (32 + 11616) = 34948 bytes. It also bounds the buffer that
// read_tag allocates.
constexpr int kMaxFileBytes =
    4 + kVariantCount * (kVariantHeaderBytes + kFrameBytes * kMaxTagFrames);

// Splits integers by shifting, low byte first, so the file comes out the same whatever the byte
// order of the machine.
class ByteWriter {
public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i16(int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    std::vector<uint8_t> bytes;
};

// The reading methods do not check bounds: the caller must first ask has() for the bytes. While
// that holds, pos_ cannot pass size_, so the unsigned subtraction in has() cannot wrap.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool has(size_t count) const { return size_ - pos_ >= count; }
    bool at_end() const { return pos_ == size_; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int16_t i16() {
        // Going through uint16_t brings the sign back: the bytes FF FF give -1.
        const auto v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return static_cast<int16_t>(v);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The file stores one frame count for both arrays, so both must have exactly that length. A
// variant with raw frames but no normalised ones, such as an unfinished utterance, is refused.
bool variant_is_storable(const TagVariant& v) {
    if (v.frame_count < 0)
        return false;
    const auto n = static_cast<size_t>(v.frame_count);
    return v.raw.size() == n && v.norm.size() == n;
}

// The order of the fields must stay the same as in read_variant, since nothing in the file marks
// them.
void write_variant(ByteWriter& out, const TagVariant& v) {
    out.i32(v.frame_count);
    for (int32_t s : v.part_start)
        out.i32(s);
    for (int32_t e : v.part_end)
        out.i32(e);
    out.i32(v.part_count);
    for (const NormFrame& f : v.norm)
        for (int16_t x : f)
            out.i16(x);
    for (const FeatureFrame& f : v.raw)
        for (int32_t x : f)
            out.i32(x);
}

// Returns null when the variant is sound, else why not.
const char16_t* read_variant(ByteReader& in, TagVariant& v) {
    // This one check covers the eight 32-bit reads below.
    if (!in.has(kVariantHeaderBytes))
        return u"file too short";
    v.frame_count = in.i32();
    for (int32_t& s : v.part_start)
        s = in.i32();
    for (int32_t& e : v.part_end)
        e = in.i32();
    v.part_count = in.i32();
    // The count is bounded before it sizes the arrays, so a damaged value cannot ask for a huge
    // allocation.
    if (v.frame_count < 0 || v.frame_count > kMaxTagFrames)
        return u"frame count out of range";
    // An empty variant must have all its part fields at zero; its arrays are left empty.
    if (v.frame_count == 0) {
        for (int p = 0; p < kMaxParts; ++p)
            if (v.part_start[p] != 0 || v.part_end[p] != 0)
                return u"parts in an empty variant";
        if (v.part_count != 0)
            return u"parts in an empty variant";
        return nullptr;
    }
    if (!parts_are_valid(v))
        return u"bad part layout";
    const auto n = static_cast<size_t>(v.frame_count);
    // One check covers both arrays: 10 frames need 240 more bytes.
    if (!in.has(n * kFrameBytes))
        return u"file too short";
    v.norm.resize(n);
    for (NormFrame& f : v.norm)
        for (int16_t& x : f) {
            x = in.i16();
            // The values are signed, so a damaged entry can come out negative as well as above
            // 1024.
            if (x < 0 || x > kNormMax)
                return u"normalised value out of range";
        }
    v.raw.resize(n);
    for (FeatureFrame& f : v.raw)
        for (int32_t& x : f)
            x = in.i32();
    return nullptr;
}

// Returns null for a sound tag, else the reason. On a fault the variants and the value may be
// partly filled, and read_tag drops them.
const char16_t* parse_tag(const uint8_t* data, size_t size,
                          std::array<TagVariant, kVariantCount>& variants, float& value) {
    ByteReader in(data, size);
    if (!in.has(4))
        return u"file too short";
    value = std::bit_cast<float>(in.u32());
    for (TagVariant& v : variants)
        if (const char16_t* fault = read_variant(in, v))
            return fault;
    if (!in.at_end())
        return u"file longer than its frame counts";
    // A value at or below 0 would make every utterance match; 2.0 and above every alignment.
    if (!std::isfinite(value) || value <= 0.0f || value >= 2.0f)
        return u"acceptance value out of range";
    return nullptr;
}

// Reads from the reader's present position to its end, so a tag may follow other data but must
// come last. A reader that is not open gives the null tag without a log entry.
VoiceTag read_tag(liba::ResourceReader& reader, const std::u16string& name) {
    if (!reader.is_open())
        return VoiceTag();
    const char16_t* fault = nullptr;
    std::array<TagVariant, kVariantCount> variants;
    float value = 0;
    const int size = reader.size() - reader.tell();
    // A negative size, from a position past the end, is caught here too, so the cast to size_t
    // below sees only 100 to 34948.
    if (size < kMinFileBytes) {
        fault = u"file too short";
    } else if (size > kMaxFileBytes) {
        fault = u"file too long";
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (reader.read(bytes.data(), size) != size)
            fault = u"read failed";
        else
            fault = parse_tag(bytes.data(), bytes.size(), variants, value);
    }
    if (fault) {
        os::log_stream() << u"VoiceTag::load: rejected " << name << u": " << fault << u"\n";
        return VoiceTag();
    }
    return VoiceTag(std::move(variants), value);
}

} // namespace

// The file is built in memory first, so a variant that cannot be stored gives false before
// anything is written. A null tag becomes 100 bytes with value 0, which load rejects and so gives
// back as the null tag.
bool VoiceTag::save(liba::ResourceWriter& writer) const {
    ByteWriter out;
    out.u32(std::bit_cast<uint32_t>(value()));
    for (int i = 0; i < kVariantCount; ++i) {
        if (!variant_is_storable(variant(i)))
            return false;
        write_variant(out, variant(i));
    }
    const int size = static_cast<int>(out.bytes.size());
    return writer.write(out.bytes.data(), size) == size;
}

VoiceTag VoiceTag::load(const std::u16string& path) {
    os::File file(path, 0);
    return read_tag(file, path);
}

VoiceTag VoiceTag::load(liba::ResourceReader& reader) {
    return read_tag(reader, u"tag data");
}

} // namespace voice
