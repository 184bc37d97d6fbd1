#pragma once
// Open registry keys: handle-table objects that name their database and key, and the resolution
// of a key argument that may also be one of the four predefined roots.
#include "../kernel/handle_table.h"
#include "registry_store.h"

#include "platform/registry.h"

#include <memory>
#include <string>

namespace platform::registry {

class RegistryKey : public KernelObject {
public:
    RegistryKey(std::string path, KeyId key, REGSAM granted)
        : db_path(std::move(path)), id(key), access(granted) {}
    const std::string db_path;
    const KeyId id;
    const REGSAM access;
};

// A key argument of a registry call.
class KeyArgument {
public:
    // ERROR_SUCCESS, or ERROR_INVALID_HANDLE for anything but a root or an open key handle.
    LONG resolve(HKEY key);
    const std::string& db_path() const { return object_ ? object_->db_path : *root_path_; }
    KeyId id() const { return object_ ? object_->id : root_id_; }
    bool is_root() const { return !object_; }
    // Only writes are checked: reads are allowed through any handle.
    bool allows(REGSAM needed) const { return !object_ || (object_->access & needed) == needed; }

private:
    std::shared_ptr<RegistryKey> object_;
    const std::string* root_path_ = nullptr;
    std::string spare_root_path_;
    KeyId root_id_ = 0;
};

// A new handle to `key` of the same database as `base`; null when the handle table is full.
HKEY open_key_handle(const KeyArgument& base, KeyId key, REGSAM access);
// True for the four predefined root handles.
bool is_predefined_root(HKEY key);

} // namespace platform::registry
