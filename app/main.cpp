// The main program, "\Program Files\Zarni\Talkmesh\Talkmesh.exe".
#include "app/program/start_up.h"
#include "foundation/dynamic_library.h"

#include "platform/program_entry.h"

namespace {

// The shell extensions library stays loaded for the life of the process, as the platform's
// menu bar and input panel expect of a program that uses them.
struct ShellLibrary {
    ShellLibrary() { library.load(u"aygshell.dll"); }
    os::DynamicLibrary library;
};
const ShellLibrary shell_library;

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
    return run_talkmesh(instance, command_line ? std::u16string(command_line) : std::u16string());
}
