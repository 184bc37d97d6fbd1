#pragma once
// What the popup's list reads from its combo: the items to paint, how many there are, and the
// current index it shows and sets.
#include "ui/draw/canvas.h"
#include "ui/draw/point.h"

namespace ui {

class ComboSource {
public:
    virtual void paint_item(int column, int row, Canvas& canvas, Point position, Point size,
                            bool selected, bool highlighted) = 0;
    virtual int count() = 0;
    virtual int columns() { return 1; }
    virtual int current_index() = 0;
    virtual void set_current_index(int index) = 0;
    // One share: the single column fills the list.
    virtual int column_width(int column) { return -1; }

protected:
    ~ComboSource() = default;
};

} // namespace ui
