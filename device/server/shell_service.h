#pragma once
// What the device hands its shell: the keys the shell serves (Start and the application buttons
// on Pocket PC, the hold keys on Smartphone), and the verbs run and reset of devicectl.
//   run PATH [ARGS]  the shell opens a program, shortcut or document as a tap in a file list would
//   reset            the soft reset: programs are asked to close, then ended; the shell starts
//                    again and opens its startup folder
namespace device {

class Server;
class ShellLauncher;

// Before the server runs, after the screen and window services.
void add_shell_service(Server& server, ShellLauncher& shell);
// The shell's devicectl verbs (run, today, reset), listed with or without a running device; on a
// device without its shell they answer that no shell runs there.
void add_shell_verbs();

} // namespace device
