/*
 * Maps alignment words to indexes by their place in a table of three.
 */
#include "ui/controls/alignment.h"

namespace ui {

namespace {

// The place in names is the result, so each table must keep the order of the kAlign constants:
// "RIGHT" gives 2.
int by_name(std::u16string_view text, const std::u16string_view (&names)[3], int current) {
    for (int i = 0; i < 3; ++i)
        if (text == names[i])
            return i;
    return current;
}

} // namespace

int horizontal_alignment_by_name(std::u16string_view text, int current) {
    static constexpr std::u16string_view names[3] = {u"LEFT", u"CENTER", u"RIGHT"};
    return by_name(text, names, current);
}

int vertical_alignment_by_name(std::u16string_view text, int current) {
    static constexpr std::u16string_view names[3] = {u"TOP", u"VCENTER", u"BOTTOM"};
    return by_name(text, names, current);
}

} // namespace ui
