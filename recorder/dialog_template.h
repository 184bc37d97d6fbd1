#pragma once
// Dialog templates built in memory, item by item.
#include "platform/dialog.h"

#include <string>
#include <vector>

namespace stepcaster {

class DialogTemplate {
public:
    DialogTemplate(DWORD style, DWORD extended_style, RECT place, const std::u16string& title);
    void add(const std::u16string& class_name, const std::u16string& text, WORD id, RECT place,
             DWORD style);
    LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }

private:
    void text(const std::u16string& value);
    void header(const void* record, std::size_t bytes);

    std::vector<WORD> words_; // WORD-aligned as a template is
};

} // namespace stepcaster
