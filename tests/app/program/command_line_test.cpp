// What each command line asks of the main program.
#include "app/program/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLineAction;

struct Case {
    std::u16string text;
    Action action;
    bool magic_on = false;
    bool has_id = false;
    std::int32_t id = 0;
};

TEST(CommandLine, EachLineAsksForItsAction) {
    using namespace std::string_literals;
    const Case cases[] = {
        {u"auto", Action::Nothing},
        {u" auto", Action::Front},
        {u"Auto", Action::Front},
        {u"recognize", Action::Recognize},
        {u"recognize now", Action::Front},
        {u"magic_on", Action::Magic, true},
        {u"magic_off", Action::Magic, false},
        {u"magic", Action::Magic, false},
        {u"magic_onward", Action::Magic, false},
        {u"Magic_on", Action::Front},
        {u"contact 42", Action::Contact, false, true, 42},
        {u"contact 17 trailing", Action::Contact, false, true, 17},
        {u"contact 0", Action::Contact},
        {u"contact ", Action::Contact},
        {u"contact abc", Action::Contact},
        {u"contact", Action::Front},
        {u"Contact 42", Action::Front},
        // Ids of 2^31 and more are written negative and mean the same 32-bit id.
        {u"contact -1", Action::Contact, false, true, -1},
        {u"contact -2147483648", Action::Contact, false, true, INT32_MIN},
        {u"contact 2147483647", Action::Contact, false, true, INT32_MAX},
        // A number that does not fit 32 bits selects nothing, rather than a wrapped id.
        {u"contact 2147483648", Action::Contact},
        {u"contact 4294967338", Action::Contact},
        {u"contact -2147483649", Action::Contact},
        {u"", Action::Front},
        {u"%CommandLineEmpty%", Action::Front},
        // A handed-over text may carry its terminating NUL, or more after it.
        {u"recognize\0"s, Action::Recognize},
        {u"auto\0"s, Action::Nothing},
        {u"magic_on\0"s, Action::Magic, true},
        {u"contact 42\0"s, Action::Contact, false, true, 42},
        {u"recognize\0stale"s, Action::Recognize},
        {u"\0recognize"s, Action::Front},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const CommandLine line = parse_command_line(c.text);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.magic_on, c.magic_on);
        EXPECT_EQ(line.has_contact_id, c.has_id);
        EXPECT_EQ(line.contact_id, c.id);
    }
}

} // namespace
