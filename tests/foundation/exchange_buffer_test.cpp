// The names the exchange block may hand over: a plain file name of the recorder's folder.
#include "foundation/exchange_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ExchangeBufferNames, OnlyAPlainFileNameTheBlockCanHoldIsAMacroName) {
    const struct {
        std::u16string name;
        bool plain;
    } cases[] = {
        {u"Walk", true},
        {u"Call home 2", true},
        {std::u16string(258, u'm'), true},
        {std::u16string(259, u'm'), false},
        {u"", false},
        {u"..", false},
        {u"..\\Talkmesh\\Talkmesh", false},
        {u"a/b", false},
        {u"c:walk", false},
        {u"wa\"lk", false},
        {u"wa*lk", false},
        {u"walk\n", false},
        {std::u16string(u"wa\0lk", 5), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::is_plain_macro_name(c.name), c.plain) << c.name.size();
}

} // namespace
