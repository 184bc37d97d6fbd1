#include "assign/assign_command.h"

#include "foundation/file_info.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"

#include <cstdint>

void CePimCommand(HWND, int, UINT item_count, HANDLE* items, void*) {
    using liba::operator<<;
    std::u16string folder;
    os::reg_read_string(assign::kInstallKey, u"InstallDir", folder);
    std::u16string line = u"contact ";
    // Ids at or above 2^31 go as negative numbers; the main program reads them back as 32 bits.
    if (item_count != 0)
        line << int(std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(items[0]))));
    os::execute_file(os::join_path(folder, u"TalkmeshCommands.exe"), line);
}
