#pragma once
// A private device root for one test: created empty in the system's temporary folder, named in
// TALKMESH_DEVICE while it lives, and removed afterwards. Tests never touch the user's root.
#include <string>

namespace test_support {

class TempDeviceRoot {
public:
    TempDeviceRoot();
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

    // Host path of the root folder.
    const std::string& path() const { return path_; }
    // Host path of a handheld path inside the root ("\\Temp\\x" -> "<root>/Temp/x").
    std::string host_path(const std::string& handheld) const;

private:
    std::string path_;
    std::string previous_;
    bool had_previous_ = false;
};

} // namespace test_support
