#pragma once
// The phone line as programs and devicectl use it: programs initialise, open and close the line
// and place calls through their connection; the line's events go to every program that has it
// open; "Active Call Count" under HKEY_LOCAL_MACHINE\System\State\Phone follows the calls.
#include "device/server/named_object_table.h"
#include "device/server/phone_line.h"

#include <cstdint>
#include <map>
#include <string>

namespace device {

class DeviceLog;
class Server;

class PhoneService {
public:
    // Installs the request handlers and the verbs ring, hangup, calls and contacts.
    PhoneService(Server& server, DeviceLog& log, bool telephony);
    ~PhoneService();
    PhoneService(const PhoneService&) = delete;
    PhoneService& operator=(const PhoneService&) = delete;

    // The service of this device process; null before one exists.
    static PhoneService* current();

    PhoneLine& line() { return line_; }
    // Sends the events to the programs with the line open and writes the call count.
    void deliver(const std::vector<LineEvent>& events);

    std::int32_t open_line(PeerId peer, std::uint32_t privileges, std::uint32_t& handle);
    std::int32_t close_line(PeerId peer, std::uint32_t handle);
    std::int32_t make_call(const std::u16string& number);
    void peer_gone(PeerId peer);
    Server& server() { return server_; }
    DeviceLog& log() { return log_; }

private:
    struct OpenLine {
        PeerId peer;
        std::uint32_t privileges;
    };
    void publish_call_count();

    Server& server_;
    DeviceLog& log_;
    PhoneLine line_;
    std::map<std::uint32_t, OpenLine> open_;
    std::uint32_t next_handle_ = 1;
};

} // namespace device
