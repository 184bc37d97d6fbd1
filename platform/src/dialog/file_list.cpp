// The file dialog's list: the current folder's entries, one row each, the selected one marked.
#include "dialog_look.h"
#include "file_dialog_state.h"
#include "system_classes.h"

#include <algorithm>

namespace platform::dialog {
namespace {

// The width of the scroll strip at 96 dpi, shown when not every entry fits.
constexpr int kStripWidth = 12;

// The list window stores nothing itself: scroll position, selection and entries live in the
// dialog's state, found through the parent. The result can be null, which file_list_proc tests
// for.
FileDialogState* list_state(HWND list) {
    return state_of(GetParent(list));
}

// The strip's arithmetic divides by the entry count, and both places that do so run only after
// this has found more entries than rows.
bool scrolls(HWND list, const FileDialogState& s) {
    return int(s.entries.size()) > list_rows(list);
}

// The strip along the right edge: a tap above its thumb pages up, below it pages down.
RECT strip_of(const RECT& client) {
    // The border is kept at least one pixel thick, and the strip lies just inside it.
    const int line = std::max(1, scaled(1));
    return RECT{client.right - line - scaled(kStripWidth), client.top + line, client.right - line,
                client.bottom - line};
}

void paint_strip(HDC dc, const RECT& strip, const FileDialogState& s, int rows) {
    fill_solid(dc, strip, RGB(0xE4, 0xEA, 0xF2));
    const int count = int(s.entries.size());
    const int height = strip.bottom - strip.top;
    // The thumb covers the visible share of the entries. With 20 entries, 5 rows, top 10 and a
    // height of 200 it runs from 100 to 150. Multiplying before dividing keeps the fraction that
    // integer division would lose.
    RECT thumb{strip.left + scaled(2), strip.top + height * s.top / count, strip.right - scaled(2),
               strip.top + height * std::min(count, s.top + rows) / count};
    fill_solid(dc, thumb, kEdgeColour);
}

void paint_list(HWND list, FileDialogState& s) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(list, ps, client)) {
        const int line = std::max(1, scaled(1));
        // A thicker border is drawn as nested frames, each one pixel further in.
        for (int i = 0; i < line; ++i)
            frame_rounded(
                dc, RECT{client.left + i, client.top + i, client.right - i, client.bottom - i},
                GetFocus() == list ? kFocusColour : kEdgeColour);
        HFONT font = default_font(false);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        const int row = scaled(kListRow);
        const int rows = list_rows(list);
        if (scrolls(list, s)) {
            paint_strip(dc, strip_of(client), s, rows);
            // Narrowing the client here makes the row rectangles below end at the strip instead of
            // running under it.
            client.right = strip_of(client).left;
        }
        for (int i = 0; i < rows && s.top + i < int(s.entries.size()); ++i) {
            const int index = s.top + i;
            const FolderEntry& entry = s.entries[std::size_t(index)];
            const RECT r{client.left + 2 * line, client.top + line + i * row,
                         client.right - 2 * line, client.top + line + (i + 1) * row};
            const bool selected = index == s.selected;
            if (selected)
                fill_solid(dc, r, GetFocus() == list ? kFocusColour : RGB(0xD4, 0xDE, 0xEE));
            // Light text goes with the strong fill of a focused list. Without focus the selected
            // row has a pale fill, where the normal text colour stays readable.
            SetTextColor(dc, selected && GetFocus() == list ? kPageColour : kTextColour);
            RECT text = r;
            text.left += scaled(4);
            if (entry.folder) {
                // A folder glyph ahead of the name.
                const int h = scaled(9);
                const RECT glyph{text.left, r.top + (row - h) / 2, text.left + scaled(12),
                                 r.top + (row - h) / 2 + h};
                fill_solid(dc, glyph, RGB(0xE8, 0xB8, 0x38));
                frame_rounded(dc, glyph, RGB(0x9A, 0x70, 0x10));
                text.left = glyph.right + scaled(4);
            }
            const std::u16string label = entry.name == u".." ? u"(up one level)" : entry.name;
            DrawTextW(dc, label.c_str(), int(label.size()), &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (s.entries.empty()) {
            RECT text{client.left + scaled(6), client.top + line, client.right - scaled(6),
                      client.top + line + row};
            SetTextColor(dc, kGreyTextColour);
            DrawTextW(dc, u"(no files)", -1, &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // The font has to be out of the DC before it is deleted, since GDI does not free an object
        // that is still selected.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(list, &ps);
}

} // namespace

LRESULT file_list_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    FileDialogState* s = list_state(window);
    switch (message) {
    case WM_PAINT:
        // Without a state there is nothing to draw, but the area must still be validated or
        // WM_PAINT would keep coming.
        if (s)
            paint_list(window, *s);
        else
            ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Both the border and the selected row take their colour from the focus.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != window)
            SetFocus(window);
        if (!s)
            return 0;
        RECT client;
        GetClientRect(window, &client);
        const RECT strip = strip_of(client);
        if (scrolls(window, *s) && GET_X_LPARAM(lparam) >= strip.left) {
            const int rows = list_rows(window);
            const int count = int(s->entries.size());
            // This is the same formula as paint_strip's, so a tap is judged against the thumb as
            // it was drawn.
            const int thumb_top = strip.top + (strip.bottom - strip.top) * s->top / count;
            const int step = GET_Y_LPARAM(lparam) < thumb_top ? -rows : rows;
            // The upper limit keeps the last page full: with 20 entries, 8 rows and top 10, paging
            // down asks for 18 and gets 12. scrolls() has made sure that the limit is not below 0,
            // as std::clamp needs.
            s->top = std::clamp(s->top + step, 0, count - rows);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        // Takes off the top border, then divides by the row height. The division rounds toward
        // zero, so a tap on the border itself counts as the first visible row.
        const int row = (GET_Y_LPARAM(lparam) - std::max(1, scaled(1))) / scaled(kListRow);
        const int index = s->top + row;
        // A tap below the last entry leaves the selection as it was.
        if (row < 0 || index >= int(s->entries.size()))
            return 0;
        // The first tap selects and a second one on the same row opens, however much time lies
        // between them.
        if (index == s->selected)
            open_selected(*s);
        else
            select_entry(*s, index);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace platform::dialog
