// Message boxes: a window of the "MessageBox" class with its text and a row of buttons, run
// modally over its disabled owner.
#include "../fonts/text_layout.h"
#include "../gdi/display.h"
#include "../window/modal_loop.h"
#include "dialog_log.h"
#include "dialog_look.h"
#include "message_box_layout.h"
#include "modal_run.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "system_classes.h"
#include "test_answers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::dialog {
namespace {

struct Button {
    int answer;
    const char16_t* label;
};

// Lives on the stack of MessageBoxW while the box window keeps a pointer to it, so it must outlast
// the window. The window procedure and the key filter write the answer here, and the modal loop
// watches `done`.
struct BoxState {
    std::u16string text;
    std::vector<Button> buttons;
    std::vector<HWND> windows; // the button windows, in the order of `buttons`
    int back = IDOK;           // the answer of Back, of WM_CLOSE and of a loop ended from outside
    BoxLayout layout;
    int answer = 0;
    bool done = false;

    bool has(int id) const {
        return std::any_of(buttons.begin(), buttons.end(),
                           [id](const Button& b) { return b.answer == id; });
    }
    // The first answer stands. Later ones, such as a WM_CLOSE behind a button press, change
    // nothing.
    void answer_with(int id) {
        if (!done) {
            answer = id;
            done = true;
        }
    }
};

// Null before WM_CREATE has stored the pointer and after WM_NCDESTROY has cleared it, so
// message_box_proc tests it.
BoxState* state_of(HWND window) {
    return reinterpret_cast<BoxState*>(GetWindowLongW(window, 0));
}

void paint_box(HWND window, const BoxState& state) {
    PAINTSTRUCT ps;
    RECT client;
    if (HDC dc = begin_page_paint(window, ps, client)) {
        fill_blend(dc, state.layout.band, kFocusColour, kEdgeColour);
        HFONT font = default_font(false);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTextColour);
        RECT text = state.layout.text;
        // The flags that shape the wrapping must stay the same as in text_height, or the measured
        // height would not fit the text drawn here.
        DrawTextW(dc, state.text.c_str(), int(state.text.size()), &text,
                  DT_LEFT | DT_WORDBREAK | fonts::kBreakLongWords | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(window, &ps);
    // Invalidates the buttons after the box has painted, so that they draw over its page.
    repaint_children(window);
}

// The order counts: the first button gets the default style and the first focus, and the two soft
// keys answer by position. The mask takes out the other flags in `type`. An empty list marks a
// type that MessageBoxW refuses.
std::vector<Button> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {{IDOK, u"OK"}};
    case MB_OKCANCEL:
        return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
        return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    default:
        return {};
    }
}

int text_height(const std::u16string& text, int width) {
    // The box does not exist yet when its text is measured, so a memory DC stands in. DT_CALCRECT
    // draws nothing and only grows the rectangle's bottom to the height needed.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return 0;
    HFONT font = default_font(false);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &rect,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | fonts::kBreakLongWords | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return rect.bottom - rect.top;
}

// The keys of a box: true for a key the box took.
bool box_key(HWND box, BoxState& state, const MSG& message) {
    // Keys for windows outside the box are left alone, so they go on to normal dispatch.
    if (message.message != WM_KEYDOWN || (message.hwnd != box && !IsChild(box, message.hwnd)))
        return false;
    const int count = int(state.windows.size());
    const auto focused = std::find(state.windows.begin(), state.windows.end(), GetFocus());
    // When the focus is on none of the buttons, Enter and the arrows act as if it were on the
    // first.
    const int index = focused == state.windows.end() ? 0 : int(focused - state.windows.begin());
    switch (message.wParam) {
    case VK_RETURN:
        state.answer_with(state.buttons[std::size_t(index)].answer);
        return true;
    case VK_ESCAPE:
        state.answer_with(state.back);
        return true;
    case VK_TSOFT1:
    case VK_TSOFT2: {
        const std::size_t which = message.wParam == VK_TSOFT1 ? 0 : 1;
        // A soft key without a button is still taken, so the second one does nothing on a box with
        // just OK.
        if (which < state.buttons.size())
            state.answer_with(state.buttons[which].answer);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
        // Adding the count first keeps the remainder from going negative: from 0 of 2 this gives
        // 1, the last button. The count cannot be 0, since a box without buttons is refused before
        // it is made.
        SetFocus(state.windows[std::size_t((index + count - 1) % count)]);
        return true;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_TAB:
        SetFocus(state.windows[std::size_t((index + 1) % count)]);
        return true;
    default:
        return false;
    }
}

int refuse(DWORD error, std::string_view reason) {
    log_refusal("MessageBoxW", reason);
    // Set after the logging, so that nothing done there can replace the caller's error. The 0
    // returned is the answer of no button.
    SetLastError(error);
    return 0;
}

} // namespace

LRESULT message_box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (keep_create_param(window, message, lparam))
        return 0;
    BoxState* state = state_of(window);
    switch (message) {
    case WM_PAINT:
        if (state)
            paint_box(window, *state);
        else
            ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        // Button clicks and queued test answers both arrive here. An id that belongs to none of
        // the box's buttons is ignored.
        if (state && state->has(LOWORD(wparam)))
            state->answer_with(LOWORD(wparam));
        return 0;
    case WM_CLOSE:
        // Closing only records an answer. MessageBoxW destroys the window itself, after it has
        // enabled the owner.
        if (state)
            state->answer_with(state->back);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace platform::dialog

using namespace platform::dialog;

// Checks the arguments, measures and places the box, then makes the window and its buttons and
// runs the loop until an answer is set. Every refusal returns 0 and comes before the owner is
// disabled, so none has to be undone for it.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (owner && !IsWindow(owner))
        return refuse(ERROR_INVALID_WINDOW_HANDLE, "the owner is not a window");
    if (!text || !*text)
        return refuse(ERROR_INVALID_PARAMETER, "the text is empty");
    const std::u16string body(text);
    const std::u16string title(caption ? caption : u"Error");
    if (body.size() > MESSAGEBOX_MAX_TEXT || title.size() > MESSAGEBOX_MAX_TEXT)
        return refuse(ERROR_INVALID_PARAMETER, "the text is too long");
    BoxState state;
    state.text = body;
    state.buttons = buttons_of(type);
    if (state.buttons.empty())
        return refuse(ERROR_INVALID_PARAMETER, "the box type is not supported");
    // Backing out picks the most negative button there is: Cancel, else No, else OK. A Yes/No box
    // therefore answers No.
    state.back = state.has(IDCANCEL) ? IDCANCEL : state.has(IDNO) ? IDNO : IDOK;

    const RECT work = platform::window::server().work_area();
    const int dpi = platform::gdi::display_mode().dpi;
    // The height is measured at the width the layout will give the text, which is why
    // box_text_width is asked first.
    state.layout = message_box_layout(work, dpi, int(state.buttons.size()),
                                      text_height(body, box_text_width(work, dpi)));
    const RECT& r = state.layout.box;
    DWORD ex_style = 0;
    if (type & MB_TOPMOST)
        ex_style |= WS_EX_TOPMOST;
    if (state.has(IDOK))
        ex_style |= WS_EX_CAPTIONOKBTN;
    const HWND owner_top = top_level_of(owner);
    HWND box =
        CreateWindowExW(ex_style, kMessageBoxClass, title.c_str(), WS_POPUP, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, owner_top, nullptr, nullptr, &state);
    if (!box)
        return refuse(GetLastError(), "the box window could not be made");
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        const RECT& b = state.layout.buttons[i];
        // The child id is the answer itself: a click sends it back in WM_COMMAND, where it goes
        // straight to answer_with.
        HWND button = CreateWindowExW(
            0, MAKEINTATOM(kButtonAtom), state.buttons[i].label,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
            b.left, b.top, b.right - b.left, b.bottom - b.top, box,
            reinterpret_cast<HMENU>(LONG_PTR(state.buttons[i].answer)), nullptr, nullptr);
        if (!button) {
            // Destroying the box takes the buttons already made with it.
            DestroyWindow(box);
            return refuse(ERROR_NOT_ENOUGH_MEMORY, "the box's buttons could not be made");
        }
        state.windows.push_back(button);
    }

    // Declared outside the block below so that it goes last: the messages it holds are posted
    // again once the box is gone and the owner is enabled.
    platform::window::OuterLoopMessages keep(box);
    {
        OwnerDisabled disabled(owner_top);
        ShowWindow(box, SW_SHOW);
        if (type & MB_SETFOREGROUND)
            SetForegroundWindow(box);
        SetFocus(state.windows.front());
        UpdateWindow(box);
        note_box_shown(title, body, type);
        // Posted as a command, a queued answer takes the same way as a real click. One the box has
        // no button for becomes the Back answer.
        if (std::optional<int> answer = take_box_answer())
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(state.has(*answer) ? *answer : state.back, 0),
                         0);

        run_modal(
            box, [&state] { return state.done; },
            [box, &state](const MSG& message) { return box_key(box, state, message); }, keep);
        // The loop can also end by a WM_QUIT, a failed GetMessageW or the box being destroyed, and
        // none of these sets an answer.
        if (!state.done)
            state.answer_with(state.back);
        // The owner is enabled before the box goes, so that it is the one activated again.
        disabled.release();
        if (IsWindow(box))
            DestroyWindow(box);
    }
    return state.answer;
}
