/*
 * Turns a file's bytes into UTF-16 and then HTML into a title and a flat list of blocks. Reader
 * makes one pass: tag handles markup and passes names to element, while other characters and
 * decoded entities go through text. At most one block is open at a time; start opens it, text and
 * line_break add to it, and flush closes it and keeps it if it holds more than its mark. White
 * space is only noted in pending_space_ and written when a further character follows, which
 * collapses runs and drops spaces at a block's edges.
 */
#include "device/programs/browser/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace browser {
namespace {

constexpr std::size_t kMaxTitle = 256;
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kBullet = 0x2022;

bool space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool ascii_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool ascii_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Only the text is lowered, so word must be given in lower case. Taking the smaller of at and the
// size keeps the subtraction from wrapping when at lies past the end.
bool starts_with_ignoring_case(std::u16string_view text, std::size_t at, std::u16string_view word) {
    if (text.size() - std::min(at, text.size()) < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i])
            return false;
    return true;
}

// Appends one code point as one or two UTF-16 units; zero, surrogates and values past 0x10FFFF
// become the replacement character. For 0x1F600 the rest is 0xF600, whose upper bits 0x3D give
// 0xD83D and lower bits 0x200 give 0xDE00.
void append_code_point(std::u16string& out, std::uint32_t cp) {
    if (cp == 0 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
        out += kReplacement;
    } else if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

struct Entity {
    std::u16string_view name;
    char16_t value;
};

constexpr std::array<Entity, 22> kEntities{{
    {u"amp", u'&'},     {u"lt", u'<'},       {u"gt", u'>'},      {u"quot", u'"'},
    {u"apos", u'\''},   {u"nbsp", 0x00A0},   {u"copy", 0x00A9},  {u"reg", 0x00AE},
    {u"trade", 0x2122}, {u"mdash", 0x2014},  {u"ndash", 0x2013}, {u"hellip", 0x2026},
    {u"lsquo", 0x2018}, {u"rsquo", 0x2019},  {u"ldquo", 0x201C}, {u"rdquo", 0x201D},
    {u"bull", 0x2022},  {u"middot", 0x00B7}, {u"laquo", 0x00AB}, {u"raquo", 0x00BB},
    {u"deg", 0x00B0},   {u"times", 0x00D7},
}};

// The entity at `at` (just after '&'): its text appended and its length (through ';') returned;
// 0 when there is none, so the '&' is text.
std::size_t read_entity(std::u16string_view text, std::size_t at, std::u16string& out) {
    // The ';' is looked for only within the next 12 characters, so a bare '&' in running text
    // costs little and does not pair up with a distant semicolon.
    const std::size_t limit = std::min(text.size(), at + 12);
    const std::size_t semicolon = text.substr(0, limit).find(u';', at);
    if (semicolon == std::u16string_view::npos || semicolon == at)
        return 0;
    const std::u16string_view body = text.substr(at, semicolon - at);
    if (body[0] == u'#') {
        const bool hex = body.size() > 1 && lower(body[1]) == u'x';
        const std::size_t first = hex ? 2 : 1;
        if (body.size() <= first)
            return 0;
        std::uint32_t cp = 0;
        for (std::size_t i = first; i < body.size(); ++i) {
            const char16_t c = lower(body[i]);
            std::uint32_t digit;
            if (ascii_digit(c))
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = 10 + (c - u'a');
            else
                return 0;
            // Stopping at 0x110000 keeps a long number from overflowing 32 bits, and
            // append_code_point turns that value into the replacement character.
            cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + digit, 0x110000);
        }
        append_code_point(out, cp);
        // The length counts the ';' but not the '&'. For &#x2014; the body has 6 characters, 7 is
        // returned, and read moves on by 8.
        return body.size() + 1;
    }
    // Names are compared exactly, case included. An unknown name returns 0 and so appears on the
    // page as it was written.
    for (const Entity& e : kEntities)
        if (body == e.name) {
            out += e.value;
            return body.size() + 1;
        }
    return 0;
}

class Reader {
public:
    // Keeps a view and not a copy, so the caller's text must live until read returns. As read
    // moves the result out, a Reader serves for one document.
    explicit Reader(std::u16string_view html) : html_(html.substr(0, kMaxDocument)) {}

    HtmlText read() {
        std::size_t i = 0;
        while (i < html_.size()) {
            const char16_t c = html_[i];
            if (c == u'<') {
                i = tag(i);
            } else if (c == u'&') {
                std::u16string decoded;
                const std::size_t length = read_entity(html_, i + 1, decoded);
                if (length == 0) {
                    text(u'&');
                    ++i;
                } else {
                    // Decoded characters go straight to text and not through tag, so an escaped
                    // '<' is shown and cannot begin markup. A no-break space is not one of the
                    // characters space knows, so it is not collapsed.
                    for (char16_t d : decoded)
                        text(d);
                    i += 1 + length;
                }
            } else {
                text(c);
                ++i;
            }
        }
        flush();
        trim(out_.title);
        return std::move(out_);
    }

private:
    static void trim(std::u16string& s) {
        while (!s.empty() && (space(s.back()) || s.back() == u'\n'))
            s.pop_back();
    }

    void text(char16_t c) {
        if (in_title_) {
            if (space(c)) {
                // White space before the title's first character is forgotten; later runs become a
                // single space once another character follows.
                title_space_ = !out_.title.empty();
            } else if (out_.title.size() < kMaxTitle) {
                if (title_space_)
                    out_.title += u' ';
                title_space_ = false;
                out_.title += c;
            }
            return;
        }
        if (space(c)) {
            pending_space_ = true;
            return;
        }
        // Text outside a heading or list item opens a paragraph by itself, so bare text in the
        // body is kept. start also clears the pending space, so a block does not begin with one.
        if (!open_)
            start(BlockKind::paragraph, 0);
        std::u16string& t = current_.text;
        // Leaves room for both a space and the character, as the lines below may add two. Beyond
        // that the block's further text is dropped.
        if (t.size() + 2 > kMaxBlockText)
            return;
        // No space is added straight after the item's mark, which ends with its own, nor at the
        // start of a line after a break.
        if (pending_space_ && t.size() > mark_ && t.back() != u'\n')
            t += u' ';
        pending_space_ = false;
        t += c;
    }

    void line_break() {
        if (in_title_)
            return;
        // A break before the block's first text is ignored. Two breaks in a row store two
        // newlines, which the layout shows as an empty line; those at the end are trimmed by
        // flush.
        if (open_ && current_.text.size() > mark_ && current_.text.size() + 1 < kMaxBlockText)
            current_.text += u'\n';
        pending_space_ = false;
    }

    // Closes the block still open first, so a missing end tag loses no text. The mark's length is
    // remembered so that flush can tell an item with text from an empty one.
    void start(BlockKind kind, int level, std::u16string mark = {}) {
        flush();
        current_ = Block{kind, level, std::move(mark)};
        mark_ = current_.text.size();
        open_ = true;
        pending_space_ = false;
    }

    void flush() {
        if (!open_)
            return;
        open_ = false;
        trim(current_.text);
        // An item with nothing but its mark is dropped: trimming turns "1. " into "1.", which is 2
        // long against a mark_ of 3. Once kMaxBlocks is reached, further blocks are dropped in the
        // same way.
        if (current_.text.size() > mark_ && out_.blocks.size() < kMaxBlocks)
            out_.blocks.push_back(std::move(current_));
        current_ = Block{};
        pending_space_ = false;
    }

    void list_item() {
        // An item outside a list counts as depth 1 and gets a bullet. Deeper nesting than
        // kMaxListDepth is still tracked in lists_, so end tags match up; only the stated depth is
        // limited.
        const int depth = std::max(1, int(std::min(lists_.size(), kMaxListDepth)));
        std::u16string mark;
        if (!lists_.empty() && lists_.back().ordered) {
            // Each list keeps its own count on the stack, so an outer numbered list goes on with
            // its next number after an inner one ends.
            const int n = ++lists_.back().count;
            for (char ch : std::to_string(n))
                mark += char16_t(ch);
            mark += u". ";
        } else {
            mark = std::u16string{kBullet, u' '};
        }
        start(BlockKind::item, depth, std::move(mark));
    }

    static bool block_boundary(const std::u16string& name) {
        static constexpr std::u16string_view kNames[] = {
            u"p",       u"div",     u"blockquote", u"pre",    u"table", u"tr",
            u"section", u"article", u"header",     u"footer", u"nav",   u"address",
            u"center",  u"form",    u"hr",         u"dl",     u"dt",    u"dd",
            u"body",    u"html",    u"head",       u"main",   u"aside", u"caption"};
        return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
    }

    // Acts on the tags that shape the text. A name not handled here, such as b or a, changes
    // nothing, so the text around it runs on in the same block.
    void element(const std::u16string& name, bool closing) {
        if (name == u"title") {
            in_title_ = !closing;
            title_space_ = false;
            return;
        }
        if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
            if (closing)
                flush();
            else
                start(BlockKind::heading, name[1] - u'0');
            return;
        }
        if (name == u"ul" || name == u"ol") {
            // The item above a nested list is closed before the list is pushed. An end tag pops
            // the innermost list of either kind, and one without an open list is ignored.
            flush();
            if (!closing)
                lists_.push_back(List{name == u"ol", 0});
            else if (!lists_.empty())
                lists_.pop_back();
            return;
        }
        if (name == u"li") {
            if (closing)
                flush();
            else
                list_item();
            return;
        }
        if (name == u"br") {
            line_break();
            return;
        }
        if (name == u"td" || name == u"th") {
            // Cells of a row share one block with a space between them, while tr closes the block:
            // cells A and B give the line "A B".
            pending_space_ = true;
            return;
        }
        if (block_boundary(name))
            flush();
    }

    // A tag, comment or declaration at `at` ('<'); where reading goes on after it.
    std::size_t tag(std::size_t at) {
        const std::size_t n = html_.size();
        // A comment may contain '>' and quotes, so it is skipped to its own end mark before the
        // general tag scan. One that is not closed takes the rest of the document.
        if (starts_with_ignoring_case(html_, at + 1, u"!--")) {
            const std::size_t end = html_.find(u"-->", at + 4);
            return end == std::u16string_view::npos ? n : end + 3;
        }
        std::size_t i = at + 1;
        const bool closing = i < n && html_[i] == u'/';
        if (closing)
            ++i;
        // A '<' that cannot begin a tag, as in "a < b", is text, and reading goes on with the
        // character after it.
        if (i >= n ||
            !(ascii_letter(html_[i]) || (!closing && (html_[i] == u'!' || html_[i] == u'?')))) {
            text(u'<');
            return at + 1;
        }
        std::u16string name;
        while (i < n && (ascii_letter(html_[i]) || ascii_digit(html_[i]))) {
            // The name is cut at 16 characters, longer than the names it is compared with, so a
            // cut name matches none of them. The rest is still stepped over.
            if (name.size() < 16)
                name += lower(html_[i]);
            ++i;
        }
        // The attributes: up to the '>' outside a quoted value.
        char16_t quote = 0;
        // The last character that was not white space. A quote opens a value only after '=', so a
        // stray apostrophe does not hide the closing '>', while a '>' inside title="x > y" does
        // not end the tag.
        char16_t last = 0;
        for (; i < n; ++i) {
            const char16_t c = html_[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if ((c == u'"' || c == u'\'') && last == u'=') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
            if (!space(c))
                last = c;
        }
        const std::size_t after = i < n ? i + 1 : n;
        if (name.empty())
            return after; // <!DOCTYPE ...>, <?xml ...?>
        if (!closing && (name == u"script" || name == u"style")) {
            // Their text is no part of the page: skipped up to their end tag.
            for (std::size_t j = after; j < n; ++j)
                if (html_[j] == u'<' && starts_with_ignoring_case(html_, j + 1, u"/" + name)) {
                    const std::size_t end = html_.find(u'>', j);
                    return end == std::u16string_view::npos ? n : end + 1;
                }
            return n;
        }
        element(name, closing);
        return after;
    }

    struct List {
        bool ordered = false;
        int count = 0;
    };

    std::u16string_view html_;
    HtmlText out_;
    Block current_;
    std::size_t mark_ = 0; // the length of the current block's mark
    bool open_ = false;
    bool pending_space_ = false;
    bool in_title_ = false;
    bool title_space_ = false;
    std::vector<List> lists_;
};

} // namespace

std::u16string decode_document(std::string_view bytes) {
    bytes = bytes.substr(0, kMaxDocument * 2);
    std::u16string out;
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
        // Low byte first: 0x41 0x00 gives 0x0041. An odd byte at the end has no partner and is
        // dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        return out;
    }
    if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xEF && std::uint8_t(bytes[1]) == 0xBB &&
        std::uint8_t(bytes[2]) == 0xBF)
        bytes.remove_prefix(3);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = std::uint8_t(bytes[i]);
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        std::uint32_t cp = b;
        bool valid = b < 0x80 || extra > 0;
        if (extra > 0) {
            // A sequence cut off by the end of the bytes is refused here, before the loop below
            // would read past them.
            if (i + std::size_t(extra) >= bytes.size())
                valid = false;
            // Keeps the lead byte's payload bits. For E2 80 A2, extra is 2 and the mask 0x0F, so
            // cp goes from 0x2 to 0x80 and then 0x2022.
            cp = b & (0x3F >> extra);
            for (int k = 1; valid && k <= extra; ++k) {
                const std::uint8_t next = std::uint8_t(bytes[i + std::size_t(k)]);
                if ((next & 0xC0) != 0x80)
                    valid = false;
                else
                    cp = cp << 6 | (next & 0x3F);
            }
            // Overlong forms and surrogates are no UTF-8.
            if (valid && ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
                          (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF))
                valid = false;
        }
        if (!valid) {
            // Only this one byte is consumed, so the bytes after it are decoded afresh and a
            // single wrong byte does not spoil the text that follows.
            out += char16_t(b); // a byte of another code page: Latin-1
            ++i;
            continue;
        }
        append_code_point(out, cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

HtmlText read_html(std::u16string_view html) {
    return Reader(html).read();
}

} // namespace browser
