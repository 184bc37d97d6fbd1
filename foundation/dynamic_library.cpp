/*
 * Holds at most one library handle: load() frees the previous one first, and free() clears it, so
 * repeating it does nothing.
 */
#include "foundation/dynamic_library.h"

#include "foundation/path.h"

namespace os {

DynamicLibrary::~DynamicLibrary() {
    free();
}

bool DynamicLibrary::load(const std::u16string& path) {
    free();
    module_ = LoadLibraryW(expand_path(path).c_str());
    return module_ != nullptr;
}

void DynamicLibrary::free() {
    if (!module_)
        return;
    FreeLibrary(module_);
    module_ = nullptr;
}

} // namespace os
