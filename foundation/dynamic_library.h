#pragma once
// A platform library loaded by path text at run time; optional functions are bound from it with
// GetProcAddressW(handle(), name), and a null one means the feature is not available.
#include "platform/library.h"

#include <string>

namespace os {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // LoadLibraryW on the expanded path; false (and no handle) when the library is missing.
    bool load(const std::u16string& path);
    // Frees the library when one is held.
    void free();
    HMODULE handle() const { return module_; }
    bool is_loaded() const { return module_ != nullptr; }

private:
    HMODULE module_ = nullptr;
};

} // namespace os
