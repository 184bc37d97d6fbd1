/*
 * Creates a uniquely named folder, points TALKMESH_DEVICE at it, and on destruction restores the
 * earlier value before deleting the folder, so nested roots must end in reverse order.
 */
#include "tests/support/temp_device_root.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace test_support {

TempDeviceRoot::TempDeviceRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "talkmesh-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()))
        std::abort();
    path_ = pattern;
    if (const char* old = std::getenv("TALKMESH_DEVICE")) {
        had_previous_ = true;
        previous_ = old;
    }
    setenv("TALKMESH_DEVICE", path_.c_str(), 1);
}

TempDeviceRoot::~TempDeviceRoot() {
    if (had_previous_)
        setenv("TALKMESH_DEVICE", previous_.c_str(), 1);
    else
        unsetenv("TALKMESH_DEVICE");
    // With an error code passed, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDeviceRoot::host_path(const std::string& handheld) const {
    std::string out = path_;
    for (char c : handheld)
        out += (c == '\\') ? '/' : c;
    return out;
}

} // namespace test_support
