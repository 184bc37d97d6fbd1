// The package reader: whatever bytes a package holds, reading refuses or gives files whose
// manifest, if any, reads or is refused without harm.
#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/setup_manifest.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<installer::CabinetFile> files;
    std::string error;
    if (!installer::read_cabinet(std::string_view(reinterpret_cast<const char*>(data), size), files,
                                 error))
        return 0;
    for (const installer::CabinetFile& f : files) {
        installer::SetupManifest manifest;
        installer::read_manifest(f.data, manifest, error);
    }
    return 0;
}
