// Contacts kept by the device with devicectl and read by the application.
#include "app/document/contacts.h"

#include "tests/device/device_fixture.h"

#include "platform/com.h"

#include <gtest/gtest.h>

namespace {

using device_test::devicectl;

// COM is started after the device is set up and shut down before the device goes away. A manager
// local to a test body is destroyed before TearDown runs, so it doesn't outlive COM.
class ContactsDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    }
    void TearDown() override {
        CoUninitialize();
        DeviceTest::TearDown();
    }
};

TEST_F(ContactsDevice, ContactsAddedWithDevicectlAreReadInFolderOrder) {
    EXPECT_EQ(devicectl({"contacts", "list"}).out, "") << "a new device has no contacts";
    // Non-ASCII names pass through the command line as UTF-8 and must come back as the same UTF-16
    // text from the manager.
    auto first = devicectl({"contacts", "add", "--first", "Zoë", "--last", "Ångström", "--mobile",
                            "+46 8 123 456 78"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    auto second = devicectl(
        {"contacts", "add", "--id", "3000000000", "--company", "Acme", "--business", "555 1234"});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "3000000000\n");
    // Adding prints the new id and a newline; the newline is cut off so the id can start the
    // expected row. The columns are id, first name, last name, company, mobile, business and home,
    // separated by tabs and left empty when unset.
    EXPECT_EQ(devicectl({"contacts", "list"}).out, first.out.substr(0, first.out.size() - 1) +
                                                       "\tZoë\tÅngström\t\t+46 8 123 456 78\t\t\n"
                                                       "3000000000\t\t\tAcme\t\t555 1234\t\n");

    ContactManagerImpl manager(nullptr);
    std::vector<ContactInfo> list;
    manager.load_all(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first_name, u"Zoë");
    EXPECT_EQ(list[0].last_name, u"Ångström");
    // Ids are stored as signed 32-bit values, so 3000000000 wraps to 3000000000 - 4294967296 =
    // -1294967296. Code that uses ids must accept negative ones.
    EXPECT_EQ(list[1].object_id, std::int32_t(3000000000u));
    EXPECT_EQ(manager.get_contact(std::int32_t(3000000000u)).company, u"Acme");

    ASSERT_EQ(devicectl({"contacts", "remove", "3000000000"}).exit_code, 0);
    // The manager was created before the removal and still sees it. An object_id of 0 means that
    // no contact was found.
    EXPECT_EQ(manager.get_contact(std::int32_t(3000000000u)).object_id, 0);
}

// Exit code 1 means a well-formed command that the stored contacts rule out, such as an id already
// taken or one that isn't there; 2 means the command itself is wrong.
TEST_F(ContactsDevice, WrongContactCommandsAreRefusedWithAReason) {
    ASSERT_EQ(devicectl({"contacts", "add", "--id", "5", "--home", "1"}).exit_code, 0);
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"contacts", "add", "--id", "5", "--first", "Ann"}, 1},
        // Neither a name nor a number: a blank contact is refused.
        {{"contacts", "add"}, 2},
        {{"contacts", "add", "--id", "6"}, 2},
        {{"contacts", "add", "--first", "", "--mobile", "  "}, 2},
        {{"contacts", "add", "--id", "0"}, 2},
        {{"contacts", "add", "--id", "4294967296"}, 2},
        {{"contacts", "add", "--first"}, 2},
        {{"contacts", "add", "--nickname", "x"}, 2},
        {{"contacts", "remove", "6"}, 1},
        {{"contacts", "remove", "x"}, 2},
        {{"contacts"}, 2},
    };
    for (const Case& c : cases) {
        auto done = devicectl(c.args);
        EXPECT_EQ(done.exit_code, c.code) << c.args.back();
        EXPECT_FALSE((done.out + done.err).empty()) << c.args.back();
    }
    // Contact 5 is still alone and without the name "Ann", so the refused commands changed
    // nothing.
    EXPECT_EQ(devicectl({"contacts", "list"}).out, "5\t\t\t\t\t\t1\n");
}

} // namespace
