#pragma once
// Registry access by path text: "HKEY_LOCAL_MACHINE\Software\Zarni\Talkmesh" names the root key
// and the subkey. Each call opens the key, does one thing and closes it.
#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace os {

// The subkey text; `root` receives the root key, or null for a root this platform lacks.
std::u16string reg_split_root(const std::u16string& key_path, HKEY& root);
bool reg_write_string(const std::u16string& key_path, const std::u16string& name,
                      const std::u16string& text);
bool reg_write_dword(const std::u16string& key_path, const std::u16string& name, DWORD value);
// Reading creates a missing key; false (and `out` unchanged) for a missing or other-typed value.
bool reg_read_string(const std::u16string& key_path, const std::u16string& name,
                     std::u16string& out);
bool reg_read_dword(const std::u16string& key_path, const std::u16string& name, DWORD& out);
bool reg_read_bool(const std::u16string& key_path, const std::u16string& name, bool* out);
std::vector<std::u16string> reg_subkeys(const std::u16string& key_path);
void reg_flush();
// How many writes this process has made through these calls; a reader that keeps a value sees
// its own process's changes at once by comparing it.
std::uint64_t reg_writes();

// Holds one open key and closes it.
class RegKey {
public:
    RegKey() = default;
    ~RegKey();
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Opens a key for the reads below (creating it when missing), so several values cost one open.
bool reg_open_for_reading(const std::u16string& key_path, RegKey& key);
// The reads above, from a key already open.
bool reg_read_string(HKEY key, const std::u16string& name, std::u16string& out);
bool reg_read_dword(HKEY key, const std::u16string& name, DWORD& out);
bool reg_read_bool(HKEY key, const std::u16string& name, bool* out);

// One DWORD value that a poll reads again and again, through a key kept open between reads so a
// read walks no path. A failed read opens the key again and tries once more: a key another
// program deleted and made again is found at that read.
class RegDwordPoll {
public:
    RegDwordPoll(std::u16string key_path, std::u16string name);
    ~RegDwordPoll();
    // As reg_read_dword by path: false (and `out` unchanged) for a missing or other-typed value.
    bool read(DWORD& out);
    // Closes the key: the next read opens it by its path again.
    void forget() { key_.reset(); }

private:
    const std::u16string key_path_;
    const std::u16string name_;
    std::unique_ptr<RegKey> key_;
};

} // namespace os
