/*
 * Reads a dialog template field by field into plain values, through a cursor that checks the
 * remaining bytes before every read. Fields have no fixed offsets, because texts and creation data
 * vary in length, so the reads must follow the layout's order exactly. The first failed read ends
 * the parse, and no partly read template is returned.
 */
#include "dialog_template.h"

#include <cstring>

namespace platform::dialog {
namespace {

// The offset stays at or below the size. The bytes are borrowed, so they must stay valid while the
// reader is used.
class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

    bool word(WORD& out) {
        if (size_ < offset_ + 2)
            return fail("the template ends inside a field");
        // Put together from single bytes, low byte first, so the data needs no alignment: 0x34
        // 0x12 gives 0x1234.
        out = WORD(data_[offset_] | (data_[offset_ + 1] << 8));
        offset_ += 2;
        return true;
    }
    bool dword(DWORD& out) {
        WORD low = 0, high = 0;
        if (!word(low) || !word(high))
            return false;
        out = DWORD(low) | (DWORD(high) << 16);
        return true;
    }
    bool shorts(short& a, short& b, short& c, short& d) {
        WORD w[4];
        for (WORD& v : w)
            if (!word(v))
                return false;
        // The casts bring back the sign, so 0xFFFF becomes -1.
        a = short(w[0]), b = short(w[1]), c = short(w[2]), d = short(w[3]);
        return true;
    }
    bool text(std::u16string& out) {
        out.clear();
        for (;;) {
            WORD c = 0;
            if (!word(c))
                return fail("a text runs past the end of the template");
            if (c == 0)
                return true;
            if (out.size() >= DIALOG_MAX_TEXT)
                return fail("a text is longer than a template allows");
            out.push_back(char16_t(c));
        }
    }
    // The first word decides the form: 0xFFFF means a number follows, 0 means empty, and anything
    // else is already the first character of a text.
    bool name_or_number(NameOrNumber& out) {
        WORD first = 0;
        if (!word(first))
            return false;
        out = NameOrNumber{};
        if (first == 0xFFFF) {
            out.is_number = true;
            return word(out.number);
        }
        if (first == 0)
            return true;
        std::u16string rest;
        if (!text(rest))
            return false;
        out.text = char16_t(first) + rest;
        // The first character was read outside text(), so the joined text can be one over the
        // limit that text() checked.
        if (out.text.size() > DIALOG_MAX_TEXT)
            return fail("a text is longer than a template allows");
        return true;
    }
    bool bytes(std::size_t count, std::vector<BYTE>& out) {
        // Compared with what is left, a subtraction that cannot wrap because the offset never
        // passes the size.
        if (count > size_ - offset_)
            return fail("an item's creation data runs past the end of the template");
        out.assign(data_ + offset_, data_ + offset_ + count);
        offset_ += count;
        return true;
    }
    // Items start on 4-byte boundaries from the template's start.
    bool align_dword() {
        // Rounds up to a multiple of 4: 18 becomes 20, and 20 stays.
        const std::size_t aligned = (offset_ + 3) & ~std::size_t(3);
        if (aligned > size_)
            return fail("an item starts past the end of the template");
        offset_ = aligned;
        return true;
    }
    // Keeps the first reason, since an outer read may report again as the failure passes through
    // it.
    bool fail(const char* reason) {
        if (error_.empty())
            error_ = reason;
        return false;
    }
    const std::string& error() const { return error_; }

private:
    const BYTE* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    std::string error_;
};

} // namespace

std::optional<DialogTemplate> parse_dialog_template(const BYTE* data, std::size_t size,
                                                    std::string& error) {
    if (!data) {
        error = "there is no template";
        return std::nullopt;
    }
    if (size > DIALOG_MAX_TEMPLATE)
        size = DIALOG_MAX_TEMPLATE;
    Reader in(data, size);
    DialogTemplate t;
    WORD count = 0;
    auto failed = [&]() -> std::optional<DialogTemplate> {
        error = in.error();
        return std::nullopt;
    };
    // The extended layout begins with version 1 and 0xFFFF, which no style word does.
    if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
        error = "extended dialog templates are not supported";
        return std::nullopt;
    }
    if (!in.dword(t.style) || !in.dword(t.ex_style) || !in.word(count) ||
        !in.shorts(t.x, t.y, t.cx, t.cy))
        return failed();
    // Checked before any item is read, so a wrong count is refused at once.
    if (count > DIALOG_MAX_ITEMS) {
        error = "the template has more items than a dialog allows";
        return std::nullopt;
    }
    if (!in.name_or_number(t.menu) || !in.name_or_number(t.class_name) || !in.text(t.title))
        return failed();
    // The font fields are present only with this style bit; reading them without it would shift
    // every item after them.
    if (t.style & DS_SETFONT) {
        if (!in.word(t.point_size) || !in.text(t.face))
            return failed();
    }
    for (WORD i = 0; i < count; ++i) {
        DialogItem item;
        WORD extra = 0;
        // The word before the creation data gives its length in bytes, and 0 leaves it empty.
        if (!in.align_dword() || !in.dword(item.style) || !in.dword(item.ex_style) ||
            !in.shorts(item.x, item.y, item.cx, item.cy) || !in.word(item.id) ||
            !in.name_or_number(item.class_name) || !in.name_or_number(item.text) ||
            !in.word(extra) || !in.bytes(extra, item.creation_data))
            return failed();
        t.items.push_back(std::move(item));
    }
    return t;
}

} // namespace platform::dialog
