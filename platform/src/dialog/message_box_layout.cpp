/*
 * Works out the pixel rectangles of a message box from the work area, the dpi and the height of
 * its wrapped text. A caller first asks box_text_width for the width to wrap at, measures the
 * text, then passes the height to message_box_layout.
 */
#include "message_box_layout.h"

#include "../gdi/plain_drawing.h"

#include <algorithm>

namespace platform::dialog {

int box_text_width(const RECT& work_area, int dpi) {
    const int margin = gdi::scaled(kBoxMargin, dpi);
    return std::max(1, int(work_area.right - work_area.left) - 2 * margin);
}

BoxLayout message_box_layout(const RECT& work_area, int dpi, int button_count, int text_height) {
    auto px = [dpi](int at_96) { return gdi::scaled(at_96, dpi); };
    const int width = work_area.right - work_area.left;
    const int work_height = work_area.bottom - work_area.top;
    const int chrome = px(kBoxBand) + px(kBoxMargin) + px(kBoxMargin) + px(kBoxButtonHeight) +
                       px(kBoxBottomMargin);
    // At 96 dpi the fixed parts add up to 3 + 10 + 10 + 24 + 8 = 55, so a text 40 high makes a box
    // of 95.
    const int height = std::clamp(chrome + std::max(0, text_height), 0, std::max(0, work_height));

    BoxLayout layout;
    layout.box = RECT{work_area.left, work_area.bottom - height, work_area.right, work_area.bottom};
    layout.band = RECT{0, 0, width, std::min(height, px(kBoxBand))};
    // Buttons are placed up from the bottom edge. When the work area caps the height, the text
    // loses room before they do.
    const int buttons_bottom = height - px(kBoxBottomMargin);
    const int buttons_top = buttons_bottom - px(kBoxButtonHeight);
    layout.text = RECT{px(kBoxMargin), px(kBoxBand) + px(kBoxMargin), width - px(kBoxMargin),
                       std::max(px(kBoxBand) + px(kBoxMargin), buttons_top - px(kBoxMargin))};
    // Centres the row: two buttons at 96 dpi take 136, so in a width of 240 they start at 52 and
    // 124.
    const int row = button_count * px(kBoxButtonWidth) + (button_count - 1) * px(kBoxButtonGap);
    int left = (width - row) / 2;
    for (int i = 0; i < button_count; ++i) {
        layout.buttons.push_back(
            RECT{left, buttons_top, left + px(kBoxButtonWidth), buttons_bottom});
        left += px(kBoxButtonWidth) + px(kBoxButtonGap);
    }
    return layout;
}

} // namespace platform::dialog
