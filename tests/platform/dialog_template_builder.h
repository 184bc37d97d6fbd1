#pragma once
// Dialog templates in memory, laid out as programs build them: the header, menu, class and title,
// then each item on a 4-byte boundary.
#include "platform/dialog.h"

#include <cstring>
#include <string>
#include <vector>

namespace dialog_test {

class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, DWORD ex_style, short x, short y, short cx, short cy,
                    const std::u16string& title) {
        dword(style);
        dword(ex_style);
        count_at_ = bytes_.size();
        word(0);
        for (short v : {x, y, cx, cy})
            word(WORD(v));
        word(0); // no menu
        word(0); // the standard class
        text(title);
        if (style & DS_SETFONT) {
            word(8);
            text(u"Tahoma");
        }
    }

    // An item of a class named by its atom (0x0080 button, 0x0082 static).
    TemplateBuilder& item(WORD atom, const std::u16string& text_, WORD id, DWORD style, short x,
                          short y, short cx, short cy) {
        header(style, id, x, y, cx, cy);
        word(0xFFFF);
        word(atom);
        text(text_);
        word(0);
        return *this;
    }
    // An item of a class named by its name.
    TemplateBuilder& item(const std::u16string& class_name, const std::u16string& text_, WORD id,
                          DWORD style, short x, short y, short cx, short cy) {
        header(style, id, x, y, cx, cy);
        text(class_name);
        text(text_);
        word(0);
        return *this;
    }

    std::vector<BYTE>& bytes() { return bytes_; }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

    void word(WORD v) {
        bytes_.push_back(BYTE(v & 0xFF));
        bytes_.push_back(BYTE(v >> 8));
    }
    void dword(DWORD v) {
        word(WORD(v & 0xFFFF));
        word(WORD(v >> 16));
    }
    void text(const std::u16string& t) {
        for (char16_t c : t)
            word(WORD(c));
        word(0);
    }
    void set_count(WORD count) {
        bytes_[count_at_] = BYTE(count & 0xFF);
        bytes_[count_at_ + 1] = BYTE(count >> 8);
    }

private:
    void header(DWORD style, WORD id, short x, short y, short cx, short cy) {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        dword(style);
        dword(0);
        for (short v : {x, y, cx, cy})
            word(WORD(v));
        word(id);
        set_count(WORD(++items_));
    }

    std::vector<BYTE> bytes_;
    std::size_t count_at_ = 0;
    int items_ = 0;
};

} // namespace dialog_test
