#pragma once
// The device's one phone line: an incoming call that rings (with or without the caller's
// number) until it is hung up, and outgoing calls placed by programs. The line reports what
// happens as the events a program that opened the line receives.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace device {

struct PhoneCall {
    std::uint32_t id = 0;
    bool incoming = true;
    bool withheld = false;
    std::u16string number;
    std::uint32_t rings = 0;
    std::uint32_t states = 0; // every state the call has been in
};

// One line event; `on_line` events name the line, the others the call. Each carries the call
// as it was at that moment.
struct LineEvent {
    bool on_line;
    std::uint32_t message;
    std::uint32_t param1, param2, param3;
    PhoneCall call;
};

struct PlacedCall {
    std::uint32_t id;
    std::u16string number;
    bool ended;
};

class PhoneLine {
public:
    explicit PhoneLine(bool telephony) : telephony_(telephony) {}

    bool telephony() const { return telephony_; }
    // Rings the line: the first ring offers a new call, later rings (of the same caller) count
    // on. An empty `number` is a withheld caller. False with `error` set when the device has no
    // telephony or the line carries another call.
    bool ring(const std::optional<std::u16string>& number, std::vector<LineEvent>& events,
              std::string& error);
    // Ends the call on the line.
    bool hang_up(std::vector<LineEvent>& events, std::string& error);
    // Places an outgoing call: 0, or ERROR_NOT_SUPPORTED / ERROR_BUSY.
    std::int32_t dial(const std::u16string& number);

    // Calls in progress (ringing, dialled or talking): 0 or 1.
    std::uint32_t active_calls() const { return call_ ? 1 : 0; }
    const std::optional<PhoneCall>& call() const { return call_; }
    const std::vector<PlacedCall>& placed() const { return placed_; }

private:
    void report(std::vector<LineEvent>& events, bool on_line, std::uint32_t message,
                std::uint32_t param1, std::uint32_t param2, std::uint32_t param3) const {
        events.push_back({on_line, message, param1, param2, param3, *call_});
    }

    bool telephony_;
    std::optional<PhoneCall> call_;
    std::vector<PlacedCall> placed_;
    std::uint32_t next_call_ = 1;
};

} // namespace device
