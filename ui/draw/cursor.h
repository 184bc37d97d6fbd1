#pragma once
// The skin's mouse cursors: the system cursors by name, and the rule for showing them.
#include "platform/gdi.h"

#include <string_view>

namespace ui {

// A platform cursor handle; none stands for the arrow. Copies as a plain handle: system cursors
// are never destroyed.
class Cursor {
public:
    Cursor() = default;
    explicit Cursor(HCURSOR handle) : handle_(handle) {}
    HCURSOR handle() const { return handle_; }
    bool is_none() const { return handle_ == nullptr; }
    friend bool operator==(const Cursor& a, const Cursor& b) = default;

private:
    HCURSOR handle_ = nullptr;
};

// The system cursor named exactly ("HAND", "IBEAM", ...; letter case counts), else none.
Cursor cursor_by_name(std::u16string_view name);
// The cursor property's parser: true and the cursor when the text names one.
bool parse_cursor(const char16_t* first, const char16_t* last, Cursor& cursor);
// Shows the cursor; none shows the arrow, loaded once and kept for the life of the process.
void set_cursor(Cursor cursor);

} // namespace ui
