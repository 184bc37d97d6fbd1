#include "tests/device/main_package.h"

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
    if (error)
        return Finished{1, "", "the package cannot be copied: " + error.message()};
    setenv("LD_LIBRARY_PATH", TALKMESH_TEST_PLATFORM_DIR, 1);
    return run({TALKMESH_TEST_INSTALLER_BIN, "\"\\My Documents\\ZarniTalkmesh_pocket.CAB\" /noui"});
}

} // namespace device_test
