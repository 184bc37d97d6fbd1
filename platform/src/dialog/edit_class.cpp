// The system class "EDIT": one line of text kept as the window's own text, with a caret, a
// selection and a horizontal scroll kept in the window's first extra slot.
#include "dialog_look.h"
#include "system_classes.h"

#include "platform/dialog.h"
#include "platform/imm.h"
#include "platform/keys.h"

#include <algorithm>
#include <string>

namespace platform::dialog {
namespace {

// The message loops' key resend, which an edit hears as WM_KEYDOWN and WM_CHAR already.
constexpr UINT kKeyResend = WM_USER + 2;

// Allocated in WM_CREATE and deleted in WM_NCDESTROY. It holds positions but no text: the text is
// read from the window again for each use, so these indices must be kept in step with it.
struct EditState {
    // The end of the selection that stays put while Shift or a drag moves the caret. Both are
    // UTF-16 indices in either order, and equal values mean that nothing is selected.
    int anchor = 0;
    int caret = 0;
    int scroll = 0; // pixels, 0 or negative
    bool read_only = false;
    // True from the button press until the button is released or the capture is lost.
    bool dragging = false;
};

// Null before WM_CREATE has filled the slot and again after WM_NCDESTROY has cleared it, so
// callers test the result.
EditState* state_of(HWND window) {
    return reinterpret_cast<EditState*>(GetWindowLongW(window, 0));
}

// The first half of a surrogate pair. A pair fills two units but is one character, so the caret
// must not stop between the halves.
bool is_high(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}

bool is_low(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// The index clamped to the text and moved off the middle of a surrogate pair.
int snapped(const std::u16string& text, long index) {
    const int length = int(text.size());
    // A negative index means the end, not the start: with five units, both -1 and 9 give 5. That
    // is how EM_SETSEL with 0 and -1 selects the whole text.
    int i = index < 0 || index > length ? length : int(index);
    // For "a" followed by a pair the length is 3, and index 2 lies between the halves, so it moves
    // back to 1.
    if (i > 0 && i < length && is_high(text[std::size_t(i) - 1]) && is_low(text[std::size_t(i)]))
        --i;
    return i;
}

// Zero is handled here because snapped would read -1 as the end of the text and throw the caret
// there.
int previous_boundary(const std::u16string& text, int i) {
    return i <= 0 ? 0 : snapped(text, i - 1);
}

int next_boundary(const std::u16string& text, int i) {
    const int length = int(text.size());
    if (i >= length)
        return length;
    // Steps over both halves of a pair, but by one unit over an unpaired half, so the result is
    // greater than i whenever i is inside the text. The loop in index_at needs that to finish.
    return i + (is_high(text[std::size_t(i)]) && i + 1 < length && is_low(text[std::size_t(i) + 1])
                    ? 2
                    : 1);
}

// Sends rather than posts, so the parent has handled the code before this returns. The caller's
// state should be complete by then, since the parent may read the text or selection at once.
void notify(HWND window, WORD code) {
    if (HWND parent = GetParent(window))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetWindowLongW(window, GWL_ID)), code),
                     reinterpret_cast<LPARAM>(window));
}

// Takes the indices as they are, so callers must pass character boundaries. An unchanged selection
// causes no repaint, which keeps a drag within one character cheap.
void set_selection(HWND window, EditState& s, int anchor, int caret) {
    if (s.anchor != anchor || s.caret != caret) {
        s.anchor = anchor;
        s.caret = caret;
        InvalidateRect(window, nullptr, FALSE);
    }
}

// Stores a text the user changed and tells the parent.
void store(HWND window, const std::u16string& text, int caret) {
    // Goes straight to the default procedure. SetWindowTextW would run the WM_SETTEXT case of
    // edit_proc, which puts the caret and scroll back to 0 and sends an EN_CHANGE of its own.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (EditState* s = state_of(window)) {
        s->anchor = s->caret = caret;
        InvalidateRect(window, nullptr, FALSE);
    }
    notify(window, EN_CHANGE);
}

// Replaces the selection by `typed`.
void replace_selection(HWND window, const std::u16string& typed) {
    EditState* s = state_of(window);
    if (!s || s->read_only)
        return;
    std::u16string text = text_of_window(window);
    const int first = std::min(s->anchor, s->caret);
    const int last = std::max(s->anchor, s->caret);
    // Nothing to insert and nothing to remove, so the parent hears no EN_CHANGE.
    if (typed.empty() && first == last)
        return;
    text.replace(std::size_t(first), std::size_t(last - first), typed);
    // With "abcd", anchor 3 and caret 1, typing "X" replaces units 1 and 2, giving "aXd" with the
    // caret at 2.
    store(window, text, first + int(typed.size()));
}

// Backspace (forward false) or Del: the selection, else the character beside the caret.
void erase(HWND window, bool forward) {
    EditState* s = state_of(window);
    if (!s || s->read_only)
        return;
    if (s->anchor == s->caret) {
        const std::u16string text = text_of_window(window);
        const int other =
            forward ? next_boundary(text, s->caret) : previous_boundary(text, s->caret);
        // At either end of the text there is no neighbour to remove.
        if (other == s->caret)
            return;
        // Selects the neighbouring character so that replace_selection can remove it like any
        // other selection, both halves of a pair together.
        s->anchor = other;
    }
    replace_selection(window, std::u16string());
}

void move_caret(HWND window, WPARAM key) {
    EditState* s = state_of(window);
    if (!s)
        return;
    const std::u16string text = text_of_window(window);
    int caret = s->caret;
    // GetKeyState sets the top bit for a key that is down, which makes the value negative.
    const bool selecting = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_LEFT:
        // Without Shift, an existing selection collapses to its near edge instead of moving by a
        // character: from anchor 2 and caret 5, Left gives 2 and Right gives 5. With Shift, Left
        // moves the caret to 4 and the anchor stays at 2.
        caret = !selecting && s->anchor != s->caret ? std::min(s->anchor, s->caret)
                                                    : previous_boundary(text, caret);
        break;
    case VK_RIGHT:
        caret = !selecting && s->anchor != s->caret ? std::max(s->anchor, s->caret)
                                                    : next_boundary(text, caret);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = int(text.size());
        break;
    default:
        // Other keys must leave the selection alone, so this skips the call below, which would
        // collapse it.
        return;
    }
    set_selection(window, *s, selecting ? s->anchor : caret, caret);
}

void type_composition(HWND window) {
    HIMC context = ImmGetContext(window);
    if (!context)
        return;
    // A null buffer asks for the size, which comes back in bytes, or negative on an error. Eight
    // bytes make four UTF-16 units.
    const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    std::u16string text(std::size_t(bytes > 0 ? bytes / 2 : 0), u'\0');
    const LONG read = text.empty() ? 0
                                   : ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(),
                                                              DWORD(text.size() * 2));
    // The context is given back before the text is inserted, because inserting sends a message to
    // the parent.
    ImmReleaseContext(window, context);
    text.resize(read > 0 ? std::size_t(read) / 2 : 0);
    // An empty result changes nothing.
    if (!text.empty())
        replace_selection(window, text);
}

// The inner area the text scrolls in.
RECT text_area(HWND window) {
    RECT area;
    GetClientRect(window, &area);
    // Painting and hit testing both take their origin from here, so a click lands on the character
    // drawn there. At 96 dpi the inset is 3 pixels with a border and 2 without.
    const int inset = (GetWindowLongW(window, GWL_STYLE) & WS_BORDER ? scaled(1) : 0) + scaled(2);
    InflateRect(&area, -inset, -inset);
    return area;
}

int width_of(HDC dc, const std::u16string& text, int count) {
    SIZE size{};
    if (count > 0)
        GetTextExtentPoint32W(dc, text.c_str(), count, &size);
    return size.cx;
}

// The boundary nearest to x (client pixels).
int index_at(HWND window, int x) {
    EditState* s = state_of(window);
    const std::u16string text = text_of_window(window);
    HDC dc = GetDC(window);
    HFONT font = default_font(false);
    HGDIOBJ old = SelectObject(dc, font);
    // Turns the client position into a distance from the start of the text. The scroll is 0 or
    // negative, so subtracting it adds the part hidden at the left.
    const int offset = x - text_area(window).left - (s ? s->scroll : 0);
    int found = 0;
    for (int i = 0, left = 0; i < int(text.size());) {
        const int next = next_boundary(text, i);
        const int right = width_of(dc, text, next);
        // The middle of a character divides its two boundaries. If the first two characters end at
        // 10 and 18, offset 12 is past the first middle, 5, but before the second, 14, so the
        // result is index 1. Left of the text gives 0, and right of it gives the length.
        if (offset < (left + right) / 2)
            break;
        found = i = next;
        left = right;
    }
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(window, dc);
    return found;
}

void draw_run(HDC dc, const std::u16string& text, int first, int last, int x, const RECT& area) {
    if (last <= first)
        return;
    // The box reaches far past the right edge so that a long run is not confined to the area; the
    // caller's clip region does the cutting. The top and bottom centre the line.
    RECT box{x, area.top, area.right + 0x4000, area.bottom};
    DrawTextW(dc, text.c_str() + first, last - first, &box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void paint_edit(HWND window) {
    PAINTSTRUCT ps;
    RECT client;
    HDC dc = begin_page_paint(window, ps, client);
    EditState* s = state_of(window);
    if (dc && s) {
        if (GetWindowLongW(window, GWL_STYLE) & WS_BORDER)
            frame_rounded(dc, client, GetFocus() == window ? kFocusColour : kEdgeColour);
        const RECT area = text_area(window);
        const std::u16string text = text_of_window(window);
        HFONT font = default_font(false);
        HGDIOBJ old = SelectObject(dc, font);
        // Keep the caret inside the area, and a short text at its left edge.
        const int room = area.right - area.left - 1;
        const int full = width_of(dc, text, int(text.size()));
        const int before = width_of(dc, text, s->caret);
        // With room 100 and a text 150 wide, a scroll of -80 becomes -50, leaving no gap at the
        // right. A text 60 wide gets 0. The two tests that follow then bring the caret into view,
        // so moving it elsewhere needs just a repaint.
        s->scroll = std::min(0, std::max(s->scroll, room - full));
        if (before + s->scroll < 0)
            s->scroll = -before;
        if (before + s->scroll > room)
            s->scroll = room - before;

        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        SetBkMode(dc, TRANSPARENT);
        const bool enabled = IsWindowEnabled(window) != FALSE;
        SetTextColor(dc, enabled ? kTextColour : kGreyTextColour);
        const int origin = area.left + s->scroll;
        // The whole text is drawn first in its normal colour. A selection is then filled and drawn
        // again on top, starting at the width of the text before it so that the letters coincide.
        draw_run(dc, text, 0, int(text.size()), origin, area);
        const int first = std::min(s->anchor, s->caret);
        const int last = std::max(s->anchor, s->caret);
        const bool focused = GetFocus() == window;
        if (first != last && focused) {
            const int x = origin + width_of(dc, text, first);
            const RECT marked{x, area.top, origin + width_of(dc, text, last), area.bottom};
            fill_solid(dc, marked, kFocusColour);
            SetTextColor(dc, kPageColour);
            draw_run(dc, text, first, last, x, area);
        }
        if (focused && enabled) {
            // The caret is part of the painting, not a system caret, so a move shows after the
            // window is invalidated.
            const RECT caret{origin + before, area.top, origin + before + scaled(1), area.bottom};
            fill_solid(dc, caret, kTextColour);
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(window, &ps);
}

} // namespace

LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    EditState* s = state_of(window);
    switch (message) {
    case WM_CREATE:
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(new EditState));
        return 0;
    case WM_NCDESTROY:
        delete s;
        // Clears the slot so that a later message finds null instead of the deleted state.
        SetWindowLongW(window, 0, 0);
        return 0;
    case WM_PAINT:
        paint_edit(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
        if (s) {
            // A text set from outside may be shorter than the old one, so the old indices cannot
            // be kept.
            s->anchor = s->caret = 0;
            s->scroll = 0;
        }
        InvalidateRect(window, nullptr, FALSE);
        notify(window, EN_CHANGE);
        return result;
    }
    case WM_CHAR:
        // Backspace is handled as a character, while Del arrives as a key in WM_KEYDOWN. Handling
        // either in both places would erase twice.
        if (wparam == VK_BACK)
            erase(window, false);
        else if (wparam >= 0x20 && wparam != 0x7F && wparam <= 0xFFFF)
            replace_selection(window, std::u16string(1, char16_t(wparam)));
        return 0;
    case WM_IME_COMPOSITION:
        if (lparam & GCS_RESULTSTR)
            type_composition(window);
        // The default procedure would turn the finished composition into character messages and so
        // type it a second time.
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_DELETE)
            erase(window, true);
        else
            move_caret(window, wparam);
        return 0;
    case WM_LBUTTONDOWN:
        if (GetFocus() != window)
            SetFocus(window);
        if (s) {
            const int index = index_at(window, GET_X_LPARAM(lparam));
            set_selection(window, *s, index, index);
            s->dragging = true;
            // With the capture, the drag goes on outside the window and the release of the button
            // still arrives here.
            SetCapture(window);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s && s->dragging)
            set_selection(window, *s, s->anchor, index_at(window, GET_X_LPARAM(lparam)));
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s && s->dragging) {
            // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED to this
            // same case, which must then find nothing to do.
            s->dragging = false;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The frame colour, the caret and the marked selection all depend on the focus.
        InvalidateRect(window, nullptr, FALSE);
        notify(window, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    case EM_GETSEL: {
        const int first = s ? std::min(s->anchor, s->caret) : 0;
        const int last = s ? std::max(s->anchor, s->caret) : 0;
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = DWORD(first);
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = DWORD(last);
        // The return value has 16 bits for each end; the pointers receive the full values.
        return LRESULT(MAKELONG(first, last));
    }
    case EM_SETSEL:
        if (s) {
            const std::u16string text = text_of_window(window);
            // A start of -1 removes the selection and leaves the caret where it is.
            if (long(wparam) == -1)
                set_selection(window, *s, s->caret, s->caret);
            else
                set_selection(window, *s, snapped(text, long(wparam)), snapped(text, long(lparam)));
        }
        return 0;
    case EM_SETREADONLY:
        if (s)
            s->read_only = wparam != 0;
        return TRUE;
    case WM_ENABLE:
        return default_then_repaint(window, message, wparam, lparam);
    case kKeyResend:
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace platform::dialog
