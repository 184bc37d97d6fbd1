// The handheld's browser, "\Windows\iexplore.exe": it shows a local web document (the help pages)
// as readable text, headings, paragraphs and lists broken into lines at the screen's width. The
// stylus drags the page, Up and Down move it a line, Left and Right (and the action key) a
// screen; OK, Back or the Smartphone's "Done" close it.
#include "device/programs/browser/html_text.h"
#include "device/programs/browser/text_layout.h"
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/src/gdi/plain_drawing.h"

#include "platform/file.h"
#include "platform/gdi_text.h"
#include "platform/keys.h"
#include "platform/program_entry.h"

#include <algorithm>
#include <string>

namespace {

// Shows one local document as a scrolling page of text. WinMain reads the file, turns it into
// blocks and hands paint, tap, drag and key to run_page, and these share their state through
// g_viewer. The text is set before run_page starts and is not changed afterwards, so lay_out
// breaks it into lines again only when the width or the dpi differs from the last time. Keys,
// drags and repaints move the page through scroll_to, which clamps to the height of the layout and
// of the window as last painted.
constexpr COLORREF kInk = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kHeadingInk = RGB(0x1F, 0x3A, 0x66);
constexpr COLORREF kBar = RGB(0xB8, 0xC4, 0xD8);

struct Viewer {
    browser::HtmlText text;
    browser::PageLayout layout;
    // No window is -1 wide, so the first paint finds a mismatch and lays the page out.
    int laid_out_width = -1;
    int laid_out_dpi = 0;
    int line = 14;         // a body line, the step of Up and Down
    int margin = 6;        // around the text
    int client_height = 0; // as last painted
    int scroll = 0;        // the page's pixels above the window's top
    int drag_from_y = 0;   // where the stylus went down, and the scroll then
    int drag_from_scroll = 0;
};

Viewer g_viewer;

// Fills out with the file's bytes and returns false when it cannot be opened, sized or read in
// full. An empty file counts as read and leaves out empty. The handle is closed on both the good
// and the failing path once it is open.
bool read_file(const std::u16string& path, std::string& out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != 0xFFFFFFFF;
    if (ok) {
        // A larger document is shown up to what the page reads.
        out.resize(std::min<std::size_t>(size, browser::kMaxDocument * 2));
        DWORD read = 0;
        ok = out.empty() ||
             (ReadFile(file, out.data(), DWORD(out.size()), &read, nullptr) && read == out.size());
    }
    CloseHandle(file);
    return ok;
}

// The same fonts serve measuring in lay_out and drawing in paint, so lines come out as wide as
// they were measured. The caller deletes the font.
HFONT font_for(browser::LineStyle style, int dpi) {
    return style == browser::LineStyle::heading
               ? platform::gdi::tahoma_font(platform::gdi::scaled(14, dpi), true)
               : platform::gdi::tahoma_font(platform::gdi::scaled(11, dpi), false);
}

// The page is the laid out lines plus a margin above and below. A page shorter than the window
// gives 0, which also keeps the range valid for the clamp in scroll_to.
int max_scroll() {
    const int page = g_viewer.layout.height + 2 * g_viewer.margin;
    return std::max(0, page - g_viewer.client_height);
}

// Returns whether the page moved, which drag passes on to its caller. With a maximum of 300, a
// wish for 350 goes to 300, and a second one returns false.
bool scroll_to(int y) {
    const int clamped = std::clamp(y, 0, max_scroll());
    if (clamped == g_viewer.scroll)
        return false;
    g_viewer.scroll = clamped;
    return true;
}

// Leaves the layout alone while width and dpi are the same, so painting after a scroll does not
// measure the whole document again. A change of g_viewer.text after the first paint would not be
// noticed here.
void lay_out(HDC dc, int width) {
    const int dpi = stand_in::page_unit(dc);
    if (width == g_viewer.laid_out_width && dpi == g_viewer.laid_out_dpi)
        return;
    using platform::gdi::scaled;
    g_viewer.margin = scaled(6, dpi);
    g_viewer.line = scaled(14, dpi);
    const browser::LayoutMetrics metrics{scaled(18, dpi), g_viewer.line, scaled(5, dpi),
                                         scaled(12, dpi)};
    // Measuring happens in a memory DC of its own, because measure selects a font on each call and
    // would otherwise disturb the selection in the DC being painted.
    HDC measuring = CreateCompatibleDC(dc);
    HFONT heading = font_for(browser::LineStyle::heading, dpi);
    HFONT body = font_for(browser::LineStyle::body, dpi);
    HGDIOBJ old = SelectObject(measuring, body);
    const auto measure = [&](browser::LineStyle style, std::u16string_view text) {
        SelectObject(measuring, style == browser::LineStyle::heading ? heading : body);
        SIZE size{};
        GetTextExtentPoint32W(measuring, text.data(), int(text.size()), &size);
        return int(size.cx);
    };
    g_viewer.layout =
        browser::lay_out(g_viewer.text, width - 2 * g_viewer.margin, metrics, measure);
    // A font must not be deleted while a DC has it selected, so the old one goes back first.
    SelectObject(measuring, old);
    DeleteObject(heading);
    DeleteObject(body);
    DeleteDC(measuring);
    g_viewer.laid_out_width = width;
    g_viewer.laid_out_dpi = dpi;
}

void paint(HDC dc, const RECT& client) {
    const int width = client.right - client.left;
    // The height has to be stored before scroll_to runs below, since max_scroll works with it, and
    // lay_out has to come between them to bring the page's height up to date.
    g_viewer.client_height = client.bottom - client.top;
    lay_out(dc, width);
    scroll_to(g_viewer.scroll); // the window may have grown or turned
    stand_in::fill(dc, client, RGB(0xFF, 0xFF, 0xFF));
    const int dpi = g_viewer.laid_out_dpi;
    HFONT heading = font_for(browser::LineStyle::heading, dpi);
    HFONT body = font_for(browser::LineStyle::body, dpi);
    HGDIOBJ old = SelectObject(dc, body);
    SetBkMode(dc, TRANSPARENT);
    const int top = client.top + g_viewer.margin - g_viewer.scroll;
    for (const browser::Line& line : g_viewer.layout.lines) {
        const int y = top + line.y;
        // Lines wholly above or below the window are skipped. Two body lines are more than a
        // heading line's height (28 against 18 before scaling), so a line that is partly visible
        // at the top is still drawn.
        if (y + 2 * g_viewer.line < client.top || y > client.bottom)
            continue;
        const bool is_heading = line.style == browser::LineStyle::heading;
        SelectObject(dc, is_heading ? heading : body);
        SetTextColor(dc, is_heading ? kHeadingInk : kInk);
        RECT r{client.left + g_viewer.margin + line.x, y, client.right, y + 2 * g_viewer.line};
        DrawTextW(dc, line.text.c_str(), int(line.text.size()), &r,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Where the window lies on a longer page: a thin bar along the right edge.
    const int page = g_viewer.layout.height + 2 * g_viewer.margin;
    if (page > g_viewer.client_height && page > 0) {
        const int bar = std::max(2, g_viewer.margin / 2);
        const int height = g_viewer.client_height;
        // The thumb takes the window's share of the page, but at least a line's height so that it
        // stays visible. With a window of 200 and a page of 1000 it is 40 high, and at scroll 400
        // of 800 it starts at (200 - 40) * 400 / 800 = 80.
        const int thumb = std::max(g_viewer.line, height * height / page);
        const int at = max_scroll() > 0 ? (height - thumb) * g_viewer.scroll / max_scroll() : 0;
        stand_in::fill(
            dc, RECT{client.right - bar, client.top + at, client.right, client.top + at + thumb},
            kBar);
    }
    SelectObject(dc, old);
    DeleteObject(heading);
    DeleteObject(body);
}

void tap(POINT at) {
    g_viewer.drag_from_y = at.y;
    g_viewer.drag_from_scroll = g_viewer.scroll;
}

bool drag(POINT at) {
    // Counts from where the stylus went down and not from the last move, so clamping at an end
    // adds up no error. Down at y 100 with scroll 50, then moved to y 70, gives 50 + 30 = 80.
    return scroll_to(g_viewer.drag_from_scroll - (at.y - g_viewer.drag_from_y));
}

bool key(UINT virtual_key) {
    // A screen's step keeps two lines of the previous screen in view: a height of 200 with lines
    // of 14 moves 172. In a very low window it is still one line, so the keys keep working.
    const int screen = std::max(g_viewer.line, g_viewer.client_height - 2 * g_viewer.line);
    switch (virtual_key) {
    case VK_UP:
        scroll_to(g_viewer.scroll - g_viewer.line);
        return true;
    case VK_DOWN:
        scroll_to(g_viewer.scroll + g_viewer.line);
        return true;
    case VK_LEFT:
    case VK_PRIOR:
        scroll_to(g_viewer.scroll - screen);
        return true;
    case VK_RIGHT:
    case VK_NEXT:
    case VK_RETURN:
        scroll_to(g_viewer.scroll + screen);
        return true;
    case VK_HOME:
        scroll_to(0);
        return true;
    case VK_END:
        scroll_to(max_scroll());
        return true;
    default:
        return false;
    }
}

std::u16string unquoted(std::u16string text) {
    // The size test keeps a lone quote from being taken as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        text = text.substr(1, text.size() - 2);
    return text;
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::u16string document = unquoted(command_line ? command_line : u"");
    const std::size_t slash = document.find_last_of(u'\\');
    const std::u16string name =
        slash == std::u16string::npos ? document : document.substr(slash + 1);
    std::string bytes;
    if (!document.empty() && read_file(document, bytes)) {
        g_viewer.text = browser::read_html(browser::decode_document(bytes));
    } else {
        // A document that cannot be read still gets a page, built from the same blocks as a real
        // one, so layout and painting need no error case.
        g_viewer.text.blocks.push_back(browser::Block{browser::BlockKind::heading, 2,
                                                      name.empty() ? u"Internet Explorer" : name});
        g_viewer.text.blocks.push_back(browser::Block{
            browser::BlockKind::paragraph, 0, u"The page cannot be shown: it could not be read."});
    }
    const std::u16string title = !g_viewer.text.title.empty() ? g_viewer.text.title
                                 : !name.empty()              ? name
                                                              : u"Internet Explorer";
    stand_in::Page page{title, paint, tap, key};
    page.drag = drag;
    return stand_in::run_page(page);
}
