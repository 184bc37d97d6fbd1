#pragma once
// The device's side of the window server: it serves the programs' window requests from the
// window registry, carries messages between programs, and adds the "windows" verb to devicectl.
namespace device {

class Server;
class WindowRegistry;

// The device's one registry of windows, shared with the screen.
WindowRegistry& window_registry();

// Before the server runs.
void add_window_service(Server& server);
// Its verbs: windows and sip.
void add_window_verbs();

} // namespace device
