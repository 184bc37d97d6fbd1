// A contact's number trained from the Contacts program: a contact added on the device, "Assign
// voice command" from its menu opens the commands page on that contact, its number is trained by
// Record and the microphone, and saying it places the call.
#include "tests/device/shell_windows.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace system_test {
namespace {

using namespace device_test;

constexpr char kNumber[] = "+1 555 0100 777";
constexpr char kWord[] = "phone beatrice";

// At 240x320: the Contacts list's second row, its menu bar's "Menu" and the menu's one item; the
// commands page's Record button and the main page's Recognize button.
constexpr char kSecondRowY[] = "102";
constexpr char kMenuX[] = "180", kBarY[] = "306", kAssignY[] = "283";
constexpr char kRecordX[] = "120", kRecordY[] = "256";
constexpr char kRecognizeX[] = "120", kRecognizeY[] = "167";

using ContactCommandSystem = SystemScenario;

TEST_F(ContactCommandSystem, AContactAssignedFromContactsIsTrainedAndSayingItPlacesTheCall) {
    start_device({}, true);
    // After Ada of the prepared root.
    act({"contacts", "add", "--id", "12", "--first", "Beatrice", "--last", "Example", "--mobile",
         kNumber});
    tap_start_menu_entry("Contacts");
    ASSERT_TRUE(wait_for([] { return titled_in_front("Contacts"); }));
    forget_log();
    tap_in_turn({{"60", kSecondRowY}, {kMenuX, kBarY}, {kMenuX, kAssignY}});
    ASSERT_TRUE(next_line("process_command_string contact 12\n"));
    ASSERT_TRUE(next_line("select_contact id=12\n"));
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));

    // Record trains the current row: the new contact's number.
    tap_in_turn({{kRecordX, kRecordY}});
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("Record does not record"));
    say(kWord);
    const std::string commands = host(std::string(kFolder) + "commands\\commands.xml");
    ASSERT_TRUE(wait_for([&] {
        return read_host_file(commands).find("name=\"Beatrice Example mobile\" link=\"" +
                                             std::string(kNumber) + "\" id=\"12\" voice=") !=
               std::string::npos;
    })) << read_host_file(commands);

    // OK to the main page, Recognize, the word: the call.
    act({"key", "soft1"});
    tap_in_turn({{kRecognizeX, kRecognizeY}});
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("the recognition page does not listen"));
    say(kWord);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Beatrice Example mobile "));
    EXPECT_TRUE(wait_for([] {
        return devicectl({"calls"}).out == std::string(kNumber) + "\tactive\n";
    })) << devicectl({"calls"}).out;
}

} // namespace
} // namespace system_test
