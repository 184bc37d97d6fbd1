// Painting of the form window: through a back buffer that keeps the last picture of the client
// area, or, with the "Flicker" setting, straight onto the window.
#include "ui/draw/canvas.h"
#include "ui/draw/hdc_selector.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <algorithm>

namespace ui {

namespace {
constexpr Colour kBufferColour{0, 255, 255, 255}; // cyan: never seen unless a form paints nothing
constexpr Colour kDirectColour{255, 0, 255, 255}; // magenta under a directly painted form
} // namespace

void FormImpl::paint() {
    PAINTSTRUCT paint_info{};
    HDC dc = BeginPaint(window(), &paint_info);
    RECT client{};
    GetClientRect(window(), &client);
    // An empty client has nothing to show and no buffer can be made for it.
    if (dc && client.right > client.left && client.bottom > client.top) {
        if (flicker_)
            paint_direct(dc, client);
        else
            paint_buffered(dc, client);
    }
    EndPaint(window(), &paint_info);
}

void FormImpl::paint_buffered(HDC dc, const RECT& client) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    bool fresh = false;
    if (!back_buffer_) {
        back_buffer_ = CreateCompatibleBitmap(dc, width, height);
        if (!back_buffer_)
            return;
        pending_origin_ = {0, 0};
        pending_size_ = form_->size();
        fresh = true;
    }
    HDCSelector selector(dc, back_buffer_);
    if (fresh) {
        Canvas whole(selector.dc(), {0, 0}, {width, height});
        fill_solid_rect(whole, {0, 0}, {width, height}, kBufferColour);
    }
    if (pending_size_ != Point{}) {
        Canvas canvas(selector.dc(), pending_origin_, pending_size_);
        form_->background().paint(canvas, {0, 0}, form_->size());
        Point origin = pending_origin_, size = pending_size_;
        pending_size_ = {0, 0};
        form_->paint(canvas, origin, size);
    }
    BitBlt(dc, 0, 0, width, height, selector.dc(), 0, 0, SRCCOPY);
}

void FormImpl::paint_direct(HDC dc, const RECT& client) {
    Point origin{client.left, client.top};
    Point far{client.right, client.bottom};
    if (pending_size_ != Point{}) {
        origin = {std::min(origin.x, pending_origin_.x), std::min(origin.y, pending_origin_.y)};
        far = {std::max(far.x, pending_origin_.x + pending_size_.x),
               std::max(far.y, pending_origin_.y + pending_size_.y)};
    }
    Point size = far - origin;
    Canvas canvas(dc, origin, size);
    fill_solid_rect(canvas, origin, size, kDirectColour);
    form_->background().paint(canvas, {0, 0}, form_->size());
    pending_size_ = {0, 0};
    form_->paint(canvas, origin, size);
}

} // namespace ui
