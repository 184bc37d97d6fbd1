#pragma once
// The device root every system scenario starts from: the main package installed as a user installs
// it, with a few commands trained. It is made once per build (by the system_root_maker program) and
// copied for each scenario, which then starts a device of its own there.
#include <string>

namespace system_test {

// The synthesiser's voice for every spoken word: training and speaking use the same.
inline constexpr char kVoice[] = "-v en-us -p 50 -s 165";

// What the prepared root has trained: the magic word, the confirmation words "correct" and
// "wrong", a system action, a program of the Start menu and a contact's mobile number.
inline constexpr char kMagicWord[] = "computer";
inline constexpr char kMemorySettings[] = "memory settings";
inline constexpr char kCalendar[] = "open the calendar";
inline constexpr char kContactWord[] = "call ada";
inline constexpr int kContactId = 11;
inline constexpr char kContactNumber[] = "+44 20 7946 0958";

// Copies the prepared root into the empty folder `into`, making it first when this build has none
// yet (test programs running at once wait for one another). False, with the reason, on failure.
bool copy_prepared_root(const std::string& into, std::string& error);

} // namespace system_test
