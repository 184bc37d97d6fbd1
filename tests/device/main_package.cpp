/*
 * Puts the built package into a device root and runs the installer on it, reporting a failed step
 * as a Finished with a non-zero exit code. The environment variables set on the way stay set in
 * this process after the return.
 */
#include "tests/device/main_package.h"

#include "foundation/registry.h"
#include "platform/window.h"

#include <cstdlib>
#include <filesystem>

namespace device_test {

Finished install_main_package(const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path documents = fs::path(root) / "My Documents";
    std::error_code error;
    fs::create_directories(documents, error);
    fs::copy_file(TALKMESH_TEST_MAIN_PACKAGE, documents / "ZarniTalkmesh_pocket.CAB",
                  fs::copy_options::overwrite_existing, error);
    // One check covers both calls: copy_file replaces the code left by create_directories, and
    // without the folder the copy fails too.
    if (error)
        return Finished{1, "", "the package cannot be copied: " + error.message()};
    setenv("LD_LIBRARY_PATH", TALKMESH_TEST_PLATFORM_DIR, 1);
    return run({TALKMESH_TEST_INSTALLER_BIN, "\"\\My Documents\\ZarniTalkmesh_pocket.CAB\" /noui"});
}

Finished install_for_device_test(const std::string& root) {
    GetForegroundWindow();
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    Finished installed = install_main_package(root);
    if (installed.exit_code == 0 &&
        !os::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Zarni", u"Log", 1))
        return Finished{1, "", "the log cannot be switched on"};
    return installed;
}

} // namespace device_test
