#pragma once
// The device's wire format, shared by the platform's client and the device itself. A frame is a
// 12-byte header (body size, type, count of descriptors passed with it, request id) and a body
// of little-endian fields. Replies carry the request's type with kReplyBit and its id; frames the
// device sends of its own accord carry id 0 and no reply bit.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform::wire {

static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

inline constexpr std::uint32_t kMagic = 0x56444D54; // "TMDV"
inline constexpr std::uint32_t kVersion = 3;
inline constexpr std::uint32_t kMaxBody = 1u << 20;
inline constexpr std::uint32_t kMaxDescriptors = 4;
inline constexpr std::uint16_t kReplyBit = 0x8000;
// Longest object name in UTF-16 code units, as on the handheld.
inline constexpr std::uint32_t kMaxNameLength = 260;
inline constexpr std::uint32_t kMaxWaitHandles = 64;
// No shared memory of the system comes near this; larger requests fail as out of memory.
inline constexpr std::uint64_t kMaxMappingSize = 64ull * 1024 * 1024;
// A control command (devicectl) carries at most this many arguments of at most this many bytes.
inline constexpr std::uint32_t kMaxControlArguments = 64;
inline constexpr std::uint32_t kMaxControlArgument = 4096;

// Frame types are grouped by area so areas can add theirs side by side: 1-31 handles and
// control, 32-63 windows and messages, 64-95 telephone lines and contacts, 96-127 audio,
// 160-175 power and display, 176-191 programs, processes and the display's orientation
// (program_wire.h), 192-199 the clipboard (clipboard_wire.h).
// Types the device sends of its own accord are handed out by async_dispatch.h.
enum class Type : std::uint16_t {
    // hello: magic u32, version u32, role u8, program text8, then from a program its handheld
    // path text16 (optional).
    // reply: version u32, status u32 (HelloStatus), device pid u32, root text8.
    hello = 1,
    // create_mutex: thread u32, initial owner u8, name text16.
    // create_event: manual reset u8, initial state u8, name text16.
    // create_mapping: protection u32, size u64, name text16.
    // replies: error u32, handle u32, existed u8; a mapping adds size u64, protection u32 and
    // passes its memory descriptor.
    create_mutex = 2,
    create_event = 3,
    create_mapping = 4,
    // release_mutex: handle u32, thread u32 -> error u32.
    release_mutex = 5,
    // event_modify: handle u32, function u32 -> error u32.
    event_modify = 6,
    // wait: thread u32, wait all u8, milliseconds u32, count u32, handles u32...
    //   -> result u32, error u32, mutexes taken u32.
    wait = 7,
    // No reply: close_handle: handle u32. thread_ended: thread u32.
    close_handle = 8,
    thread_ended = 9,
    // control: count u32, arguments text8... -> exit code u32, output text8.
    control = 10,
    // Menus area. open_event: name text16 -> as create_event's reply; ERROR_FILE_NOT_FOUND when
    // no event has the name.
    open_event = 11,
    // open_mutex: name text16 -> as create_mutex's reply; ERROR_FILE_NOT_FOUND when no mutex has
    // the name.
    open_mutex = 12,
};

enum class Role : std::uint8_t { program = 0, control = 1 };

// busy: the device serves as many connections as it takes; it answers before the greeting and
// closes the connection.
enum class HelloStatus : std::uint32_t { accepted = 0, wrong_version = 1, malformed = 2, busy = 3 };

struct Header {
    std::uint32_t size;
    std::uint16_t type;
    std::uint16_t descriptors;
    std::uint32_t id;
};
static_assert(sizeof(Header) == 12);
inline constexpr std::size_t kHeaderSize = sizeof(Header);

inline Header read_header(const std::uint8_t* bytes) {
    Header h;
    std::memcpy(&h, bytes, sizeof h);
    return h;
}

// Builds one frame.
class Writer {
public:
    Writer(std::uint16_t type, std::uint32_t id) : bytes_(kHeaderSize) {
        Header h{0, type, 0, id};
        std::memcpy(bytes_.data(), &h, sizeof h);
    }
    Writer(Type type, std::uint32_t id) : Writer(static_cast<std::uint16_t>(type), id) {}

    Writer& u8(std::uint8_t v) { return raw(&v, 1); }
    Writer& u16(std::uint16_t v) { return raw(&v, 2); }
    Writer& u32(std::uint32_t v) { return raw(&v, 4); }
    Writer& u64(std::uint64_t v) { return raw(&v, 8); }
    Writer& text16(std::u16string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        return raw(s.data(), s.size() * 2);
    }
    Writer& text8(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        return raw(s.data(), s.size());
    }
    // Completes the header; the frame is then ready to send.
    const std::vector<std::uint8_t>& finish(std::uint16_t descriptors = 0) {
        Header h = read_header(bytes_.data());
        h.size = static_cast<std::uint32_t>(bytes_.size() - kHeaderSize);
        h.descriptors = descriptors;
        std::memcpy(bytes_.data(), &h, sizeof h);
        return bytes_;
    }
    std::size_t body_size() const { return bytes_.size() - kHeaderSize; }

private:
    Writer& raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// Reads the fields of one body. Reading past the end, or a text longer than its limit, sets the
// reader to failed and yields zeros and empty texts, so a malformed frame is refused as a whole.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    explicit Reader(const std::vector<std::uint8_t>& body) : Reader(body.data(), body.size()) {}

    std::uint8_t u8() { return number<std::uint8_t>(); }
    std::uint16_t u16() { return number<std::uint16_t>(); }
    std::uint32_t u32() { return number<std::uint32_t>(); }
    std::uint64_t u64() { return number<std::uint64_t>(); }
    std::u16string text16(std::uint32_t max_units) {
        std::uint32_t n = u32();
        if (!ok_ || n > max_units || std::size_t(n) * 2 > n_) {
            ok_ = false;
            return {};
        }
        std::u16string s(n, u'\0');
        std::memcpy(s.data(), p_, std::size_t(n) * 2);
        advance(std::size_t(n) * 2);
        return s;
    }
    std::string text8(std::uint32_t max_bytes) {
        std::uint32_t n = u32();
        if (!ok_ || n > max_bytes || n > n_) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_), n);
        advance(n);
        return s;
    }
    bool ok() const { return ok_; }
    // True when every byte was read and nothing failed.
    bool done() const { return ok_ && n_ == 0; }

private:
    template <class T>
    T number() {
        if (!ok_ || n_ < sizeof(T)) {
            ok_ = false;
            return 0;
        }
        T v;
        std::memcpy(&v, p_, sizeof v);
        advance(sizeof v);
        return v;
    }
    void advance(std::size_t k) {
        p_ += k;
        n_ -= k;
    }
    const std::uint8_t* p_;
    std::size_t n_;
    bool ok_ = true;
};

} // namespace platform::wire
