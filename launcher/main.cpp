// The launcher, "TalkmeshCommands.exe" beside the main program.
#include "launcher/launcher.h"

#include "platform/program_entry.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int show_command) {
    return launcher::run_launcher(
        instance, command_line ? std::u16string(command_line) : std::u16string(), show_command);
}
