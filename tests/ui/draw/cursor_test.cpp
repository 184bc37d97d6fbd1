// Skin cursor names and the rule for showing them.
#include "ui/draw/cursor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up cursors by their skin names and checks the handles against those the system gives for
// the same ids. Names must match exactly, and the parser reports a miss without touching its
// output. Showing an empty cursor falls back to the arrow.
TEST(CursorNames, EveryTableNameGivesItsSystemCursor) {
    const std::pair<std::u16string, int> table[] = {
        {u"ARROW", 32512},   {u"HAND", 32649},     {u"IBEAM", 32513},  {u"SIZENESW", 32643},
        {u"SIZENS", 32645},  {u"SIZENWSE", 32642}, {u"SIZEWE", 32644}, {u"WAIT", 32514},
        {u"SIZEALL", 32646}, {u"NO", 32648},       {u"HELP", 32651},   {u"APPSTARTING", 32650}};
    for (const auto& [name, id] : table) {
        ui::Cursor cursor = ui::cursor_by_name(name);
        EXPECT_FALSE(cursor.is_none()) << std::string(name.begin(), name.end());
        // Loading a system cursor again returns the same shared handle, so handles can be compared
        // and need no destroying.
        EXPECT_EQ(cursor.handle(), LoadCursorW(nullptr, MAKEINTRESOURCEW(id)));
    }
}

TEST(CursorNames, OtherTextsAndLetterCasesAreNone) {
    for (std::u16string name : {u"hand", u"Hand", u"", u"CROSS", u"HAND ", u"ARROWS"})
        EXPECT_TRUE(ui::cursor_by_name(name).is_none());
}

TEST(CursorNames, TheParserAnswersWhetherTheTextNamesACursor) {
    std::u16string text = u"IBEAM";
    ui::Cursor cursor;
    EXPECT_TRUE(ui::parse_cursor(text.data(), text.data() + text.size(), cursor));
    EXPECT_EQ(cursor, ui::cursor_by_name(u"IBEAM"));
    std::u16string other = u"ibeam";
    ui::Cursor kept = cursor;
    EXPECT_FALSE(ui::parse_cursor(other.data(), other.data() + other.size(), cursor));
    EXPECT_EQ(cursor, kept);
}

TEST(CursorShowing, NoneShowsTheArrow) {
    HCURSOR before = GetCursor();
    // Showing the wait cursor first makes the later change to the arrow visible.
    ui::set_cursor(ui::cursor_by_name(u"WAIT"));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    ui::set_cursor(ui::Cursor());
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    SetCursor(before);
}

} // namespace
