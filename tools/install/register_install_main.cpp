// talkmesh-register-install <handheld folder>: records where the main program is installed
// (HKLM\Software\Apps\Zarni Talkmesh, InstallDir) in the device root named by TALKMESH_DEVICE,
// as the installer would.
#include "foundation/registry.h"
#include "foundation/utf8.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || !argv[1][0]) {
        std::fputs("usage: talkmesh-register-install <handheld folder>\n", stderr);
        return 2;
    }
    const std::u16string folder =
        liba::from_utf8(reinterpret_cast<const std::uint8_t*>(argv[1]), int(std::strlen(argv[1])));
    if (!os::reg_write_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Zarni Talkmesh", u"InstallDir",
                              folder)) {
        std::fputs("talkmesh-register-install: the registry cannot be written\n", stderr);
        return 1;
    }
    return 0;
}
