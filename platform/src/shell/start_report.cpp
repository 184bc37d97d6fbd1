/*
 * Sends the device one message about a program that was started or refused, and waits for its
 * empty reply. Without a connection it returns quietly, so a start does not depend on the report.
 */
#include "start_report.h"

#include "../device_client/device_link.h"
#include "../device_client/device_lost.h"
#include "program_wire.h"

namespace platform {

void report_start(pid_t pid, DWORD error, const std::u16string& program,
                  const std::u16string& command_line, const std::u16string& file) {
    auto c = device::acquire_connection(false);
    if (!c)
        return;
    wire::Writer request(program_wire::kProgramStarted, c->next_request_id());
    request.u32(std::uint32_t(pid)).u32(error);
    // The texts are cut to the wire's limits because a refused request may exceed them: a file
    // name of 300 units is refused for its length and reported by its first 260.
    request.text16(std::u16string_view(program).substr(0, program_wire::kMaxPath));
    request.text16(std::u16string_view(command_line).substr(0, program_wire::kMaxCommandLine));
    request.text16(std::u16string_view(file).substr(0, program_wire::kMaxPath));
    device::Frame reply =
        c->request(static_cast<wire::Type>(program_wire::kProgramStarted), request);
    if (!reply.reader().done())
        device::device_lost(c->root(), "the device sent a malformed reply");
    device::release_connection();
}

} // namespace platform
