/*
 * Finds system cursors by name in a fixed table and shows them. A null handle stands for none all
 * the way through, from a failed lookup to the arrow shown in its place.
 */
#include "ui/draw/cursor.h"

namespace ui {
namespace {

struct NamedCursor {
    std::u16string_view name;
    int id;
};

constexpr NamedCursor kCursors[] = {
    {u"ARROW", 32512},   {u"HAND", 32649},     {u"IBEAM", 32513},  {u"SIZENESW", 32643},
    {u"SIZENS", 32645},  {u"SIZENWSE", 32642}, {u"SIZEWE", 32644}, {u"WAIT", 32514},
    {u"SIZEALL", 32646}, {u"NO", 32648},       {u"HELP", 32651},   {u"APPSTARTING", 32650},
};

} // namespace

Cursor cursor_by_name(std::u16string_view name) {
    for (const NamedCursor& c : kCursors)
        if (c.name == name)
            return Cursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(c.id)));
    return Cursor();
}

bool parse_cursor(const char16_t* first, const char16_t* last, Cursor& cursor) {
    Cursor found = cursor_by_name(std::u16string_view(first, std::size_t(last - first)));
    // A cursor the platform fails to load counts as an unknown name too; either way the caller's
    // cursor keeps its value.
    if (found.is_none())
        return false;
    cursor = found;
    return true;
}

void set_cursor(Cursor cursor) {
    static HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(cursor.is_none() ? arrow : cursor.handle());
}

} // namespace ui
