#pragma once
// The device's clipboard: one block per format, and the program that holds it open (one at a
// time; it gives the clipboard up when it closes it or ends).
namespace device {

class Server;

// Before the server runs.
void add_clipboard_service(Server& server);

} // namespace device
