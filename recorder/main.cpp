// The macro recorder, "Stepcaster.exe" in its own folder.
#include "recorder/stepcaster.h"

#include "platform/program_entry.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    return stepcaster::run_stepcaster(command_line ? std::u16string(command_line)
                                                   : std::u16string());
}
