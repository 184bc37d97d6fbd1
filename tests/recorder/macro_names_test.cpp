// The names macros are saved under and the replay's command line.
#include "recorder/macro_names.h"

#include <gtest/gtest.h>

namespace {

// Checks which typed names can become a file in the macro folder and how a replay gets the name
// back from its command line. The folder's own length matters, because the limit applies to the
// whole path.
const std::u16string kFolder = u"\\Program Files\\Zarni\\Stepcaster\\";

// Folder, name and a four-character extension may come to 259 characters together; 260 is refused.
// Two dots in a row are refused anywhere in a name, a single dot is not.
TEST(MacroNames, RefusesNamesThatMakeNoFileOfTheFolder) {
    const struct {
        std::u16string name;
        bool usable;
    } cases[] = {
        {u"Mail", true},
        {u"New macros", true},
        {u"a.b", true},
        {u"", false},
        {u"..", false},
        {u"a..b", false},
        {u"..\\Windows\\x", false},
        {u"a/b", false},
        {u"a:b", false},
        {u"a*", false},
        {u"a?", false},
        {u"say \"hi\"", false},
        {u"<a>", false},
        {u"a|b", false},
        {std::u16string(259 - kFolder.size() - 4, u'm'), true},
        {std::u16string(260 - kFolder.size() - 4, u'm'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepcaster::usable_macro_name(kFolder, c.name), c.usable)
            << std::string(c.name.begin(), c.name.end());
}

// Quotes go only when they stand at both ends with something between them, so a bare pair stays as
// it is and a doubled pair loses its outer one.
TEST(MacroNames, AReplayDropsOnePairOfQuotesOnly) {
    const struct {
        std::u16string line, name;
    } cases[] = {
        {u"\"Mail\"", u"Mail"}, {u"Mail", u"Mail"}, {u"ab", u"ab"},
        {u"\"\"", u"\"\""},     {u"\"a", u"\"a"},   {u"\"\"Mail\"\"", u"\"Mail\""},
        {u"xMaily", u"xMaily"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepcaster::name_from_command_line(c.line), c.name);
}

} // namespace
