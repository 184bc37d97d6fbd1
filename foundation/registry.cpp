/*
 * Reads and writes registry values addressed by path text, which reg_split_root divides into a
 * root key and a subkey. The calls that take a path open the key into a RegKey, hand over to the
 * matching call on an open key, and let the RegKey close it on return. Both kinds of write go
 * through write_value, which advances a process-wide counter that caching readers can compare.
 * RegDwordPoll instead keeps its key open from one read to the next.
 */
#include "foundation/registry.h"

#include "platform/registry.h"

#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

namespace os {
namespace {

// Shared by all threads; it only grows, so a reader needs to compare it only for being different.
std::atomic<std::uint64_t> g_writes{0};

struct Root {
    const char16_t* name;
    HKEY key;
};

const Root kRoots[] = {
    {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {u"HKEY_USERS", HKEY_USERS},
    {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
};

// Opens (creating when missing) the key of a path; false for an unknown root.
bool open_key(const std::u16string& key_path, REGSAM access, RegKey& key) {
    HKEY root = nullptr;
    const std::u16string sub = reg_split_root(key_path, root);
    if (!root)
        return false;
    DWORD disposition = 0;
    return RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, access, nullptr, key.out(),
                           &disposition) == ERROR_SUCCESS;
}

// The size is in bytes. A key that cannot be opened returns early and is not counted, since
// nothing was changed.
bool write_value(const std::u16string& key_path, const std::u16string& name, DWORD type,
                 const void* data, DWORD size) {
    RegKey key;
    if (!open_key(key_path, KEY_ALL_ACCESS, key))
        return false;
    const bool written = RegSetValueExW(key.get(), name.c_str(), 0, type,
                                        static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    // Counted once the value is in the registry, so a reader that sees the count reads it.
    g_writes.fetch_add(1, std::memory_order_acq_rel);
    return written;
}

} // namespace

std::uint64_t reg_writes() {
    return g_writes.load(std::memory_order_acquire);
}

RegKey::~RegKey() {
    if (key_)
        RegCloseKey(key_);
}

// Root names are matched case-sensitively, and an unknown one leaves root null, which callers must
// test: the empty text returned also stands for a bare root.
std::u16string reg_split_root(const std::u16string& key_path, HKEY& root) {
    root = nullptr;
    for (const Root& r : kRoots) {
        const std::u16string_view name = r.name;
        if (!std::u16string_view(key_path).starts_with(name))
            continue;
        root = r.key;
        // The subkey follows the root name and one separator; a bare root name is the root itself.
        return key_path.size() > name.size() + 1 ? key_path.substr(name.size() + 1) : u"";
    }
    return u"";
}

bool reg_write_string(const std::u16string& key_path, const std::u16string& name,
                      const std::u16string& text) {
    // The size counts the terminator and two bytes per character: "ab" is stored as 6 bytes.
    return write_value(key_path, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2));
}

bool reg_write_dword(const std::u16string& key_path, const std::u16string& name, DWORD value) {
    return write_value(key_path, name, REG_DWORD, &value, 4);
}

bool reg_open_for_reading(const std::u16string& key_path, RegKey& key) {
    return open_key(key_path, KEY_READ, key);
}

bool reg_read_string(HKEY key, const std::u16string& name, std::u16string& out) {
    // Most texts fit a small buffer: one query then; a longer one is read again at its size.
    char16_t small[64] = {};
    DWORD type = 0;
    // One character is held back from the query, so the zeroed last element ends the text even if
    // the stored value has no terminator. Up to 126 bytes fit, which is 62 characters and a
    // terminator.
    DWORD size = sizeof(small) - sizeof(char16_t);
    LONG result =
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(small), &size);
    if (result == ERROR_SUCCESS && size <= 1) {
        out.clear();
        return true;
    }
    if ((result != ERROR_SUCCESS && result != ERROR_MORE_DATA) || type != REG_SZ)
        return false;
    if (result == ERROR_SUCCESS) {
        out.assign(small);
        return true;
    }
    // The reported size is in bytes; the text is terminated by characters.
    const DWORD chars = (size + 1) / 2;
    std::vector<char16_t> buffer(std::size_t(chars) + 1, 0);
    DWORD bytes = chars * 2;
    // A value that has grown since the first query no longer fits, and the read fails.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) != ERROR_SUCCESS)
        return false;
    out.assign(buffer.data());
    return true;
}

bool reg_read_dword(HKEY key, const std::u16string& name, DWORD& out) {
    // One query: a longer value does not fit, a shorter one reports its size.
    DWORD type = 0, value = 0, size = 4;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != 4)
        return false;
    // Stored only after type and size have passed, which keeps out unchanged on failure.
    out = value;
    return true;
}

// Any nonzero DWORD is true. out may be null, when the caller only wants to know whether the value
// is there.
bool reg_read_bool(HKEY key, const std::u16string& name, bool* out) {
    DWORD value = 0;
    if (!reg_read_dword(key, name, value))
        return false;
    if (out)
        *out = value != 0;
    return true;
}

bool reg_read_string(const std::u16string& key_path, const std::u16string& name,
                     std::u16string& out) {
    RegKey key;
    return open_key(key_path, KEY_READ, key) && reg_read_string(key.get(), name, out);
}

bool reg_read_dword(const std::u16string& key_path, const std::u16string& name, DWORD& out) {
    RegKey key;
    return open_key(key_path, KEY_READ, key) && reg_read_dword(key.get(), name, out);
}

bool reg_read_bool(const std::u16string& key_path, const std::u16string& name, bool* out) {
    RegKey key;
    return open_key(key_path, KEY_READ, key) && reg_read_bool(key.get(), name, out);
}

RegDwordPoll::RegDwordPoll(std::u16string key_path, std::u16string name)
    : key_path_(std::move(key_path)), name_(std::move(name)) {}

RegDwordPoll::~RegDwordPoll() = default;

// The first attempt uses the kept key. If it fails, the key is opened anew and read once more, so
// while the value is missing each call pays for a fresh open.
bool RegDwordPoll::read(DWORD& out) {
    if (key_ && reg_read_dword(key_->get(), name_, out))
        return true;
    // Replacing the old RegKey closes its handle before the path is opened again.
    key_ = std::make_unique<RegKey>();
    if (!open_key(key_path_, KEY_READ, *key_)) {
        // An empty RegKey must not stay behind, or the next call would query a null handle.
        key_.reset();
        return false;
    }
    return reg_read_dword(key_->get(), name_, out);
}

// Unlike the value reads, this does not create a missing key; it returns an empty list, as it does
// for an unknown root.
std::vector<std::u16string> reg_subkeys(const std::u16string& key_path) {
    std::vector<std::u16string> names;
    HKEY root = nullptr;
    const std::u16string sub = reg_split_root(key_path, root);
    if (!root)
        return names;
    RegKey key;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, key.out()) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char16_t name[256] = {};
        // Set again on each pass, because the call overwrites it with the length of the name it
        // returned.
        DWORD length = 255;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

// Covers the current user and local machine roots only.
void reg_flush() {
    RegFlushKey(HKEY_CURRENT_USER);
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

} // namespace os
