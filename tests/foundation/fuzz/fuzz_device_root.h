#pragma once
// File-based fuzz targets work in a device root of their own: the one CTest names in
// TALKMESH_DEVICE, or else a fresh temporary folder, never the user's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz_support {

inline bool ensure_private_device_root() {
    if (std::getenv("TALKMESH_DEVICE"))
        return true;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "talkmesh-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    setenv("TALKMESH_DEVICE", pattern.c_str(), 1);
    return true;
}

} // namespace fuzz_support
