// An incoming call from a contact with a trained number: the program announces it with the
// contact's own recording, and listening for the magic word pauses for the call and comes back
// when it ends.
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace system_test {
namespace {

using IncomingCallSystem = SystemScenario;

TEST_F(IncomingCallSystem, ACallingContactIsAnnouncedAndListeningPausesForTheCall) {
    start_device({}, false);
    set_setting(u"DetectIncoming", 1);
    start_program();
    const std::string heard = root_.path() + "/heard/sound-0001.wav";
    act({"speaker", "log", root_.path() + "/heard"});

    // The contact's number in its national form: the last seven digits match.
    act({"ring", "020 7946 0958"});
    EXPECT_TRUE(next_line("system_state change state=false")) << "the call did not pause it";
    EXPECT_TRUE(next_line("turn_air_recording false\n"));
    // The contact's recording plays whole: the voice file its training left, named after the
    // number.
    const std::string recording =
        read_host_file(host(std::string(kFolder) + "commands/ 44 20 7946 0958.wav"));
    ASSERT_GT(recording.size(), 44u);
    EXPECT_TRUE(wait_for([&] { return read_host_file(heard).size() >= recording.size(); }));
    EXPECT_EQ(read_host_file(heard).substr(44), recording.substr(44));

    act({"hangup"});
    EXPECT_TRUE(next_line("system_state change state=true"));
    expect_listening_again();
}

} // namespace
} // namespace system_test
