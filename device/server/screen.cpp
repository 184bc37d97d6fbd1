/*
 * Keeps the pixels each window last painted and puts them together into one frame. paint stores a
 * rectangle per window, compose draws the windows from back to front, and window_at searches the
 * same order from the front with the same visibility test, so a tap goes to the window seen there.
 * The running total kept_ must equal the sizes of all stored pictures, so whatever changes
 * contents_ has to adjust it too.
 */
#include "device/server/screen.h"

#include "platform/menubar.h"

#include <algorithm>

namespace device {
namespace {

// Larger than any screen the settings allow; a window's client area is kept only up to this.
constexpr int kMaxSide = 4096;

// Only the program in front shows its menu bar, as on a handheld: another program's bar would
// lie over the bottom of a program that has none, and take its taps.
bool bar_of_program_behind(const WindowRegistry& windows, const WindowEntry& e) {
    if (e.info.class_name != MENUBAR_WINDOW_CLASS)
        return false;
    // With no window in front, a menu bar is not hidden.
    const WindowEntry* front = windows.find(windows.foreground());
    return front && front->peer != e.peer;
}

bool shown(const WindowRegistry& windows, const WindowEntry& e) {
    return e.info.visible && !e.info.minimized && e.info.right > e.info.left &&
           e.info.bottom > e.info.top && !bar_of_program_behind(windows, e);
}

} // namespace

// Only the frame is made anew. Stored pictures keep their size until their window paints again.
void Screen::set_size(int width, int height) {
    width_ = std::clamp(width, 1, kMaxSide);
    height_ = std::clamp(height, 1, kMaxSide);
    frame_.assign(std::size_t(width_) * std::size_t(height_), kDesktop);
}

bool Screen::paint(std::uint32_t hwnd, int client_width, int client_height, int left, int top,
                   int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Everything is checked before anything changes, so a refused paint leaves the stored picture
    // as it was. Subtracting left from the client width, rather than adding it to width, keeps
    // huge values from overflowing.
    if (client_width <= 0 || client_height <= 0 || left < 0 || top < 0 || width <= 0 ||
        height <= 0 || width > client_width - left || height > client_height - top ||
        pixels.size() != std::size_t(width) * std::size_t(height) ||
        !room(hwnd, client_width, client_height))
        return false;
    // The screen turns, so a window keeps what either way round could show.
    const int side = std::max(width_, height_);
    const int kept_width = std::min(client_width, side);
    const int kept_height = std::min(client_height, side);
    Content& c = contents_[hwnd];
    // Takes the old size off the total before a possible resize; the size after it is added back
    // below. A window painting for the first time takes off 0.
    kept_ -= c.pixels.size();
    if (c.client_width != client_width || c.client_height != client_height ||
        c.width != kept_width || c.height != kept_height) {
        // The common part stays until the program repaints the rest.
        std::vector<std::uint32_t> resized(std::size_t(kept_width) * std::size_t(kept_height),
                                           kUnpainted);
        for (int y = 0; y < std::min(c.height, kept_height); ++y)
            std::copy_n(c.pixels.begin() + std::ptrdiff_t(y) * c.width,
                        std::min(c.width, kept_width),
                        resized.begin() + std::ptrdiff_t(y) * kept_width);
        c = Content{client_width, client_height, kept_width, kept_height, std::move(resized)};
    }
    kept_ += c.pixels.size();
    // Cuts the rectangle to the part that is kept: with 320 columns kept, 50 columns from left 300
    // copy only 20. The count drops to 0 or below when the rectangle starts past the kept part;
    // then nothing is copied, yet the paint succeeds.
    const int columns = std::min(width, kept_width - left);
    for (int y = 0; y < height && top + y < kept_height && columns > 0; ++y)
        std::copy_n(pixels.begin() + std::ptrdiff_t(y) * width, columns,
                    c.pixels.begin() + std::ptrdiff_t(top + y) * kept_width + left);
    return true;
}

std::size_t Screen::pixels_kept() const {
    return kept_;
}

// Counts what the window would take after clipping, less what it holds now, since its new picture
// replaces the old. On a 240 by 320 screen a client area of 240 by 400 counts as 240 * 320 = 76800
// pixels.
bool Screen::room(std::uint32_t hwnd, int client_width, int client_height) const {
    const std::size_t side = std::size_t(std::max(width_, height_));
    const std::size_t wanted = std::min<std::size_t>(std::size_t(std::max(client_width, 0)), side) *
                               std::min<std::size_t>(std::size_t(std::max(client_height, 0)), side);
    auto found = contents_.find(hwnd);
    const std::size_t own = found == contents_.end() ? 0 : found->second.pixels.size();
    return kept_ - own + wanted <= kMaxKeptSquares * side * side;
}

void Screen::forget(std::uint32_t hwnd) {
    auto found = contents_.find(hwnd);
    if (found == contents_.end())
        return;
    kept_ -= found->second.pixels.size();
    contents_.erase(found);
}

// erase returns the next entry, which keeps the loop valid while it removes windows the registry
// no longer knows.
void Screen::drop_gone(const WindowRegistry& windows) {
    for (auto it = contents_.begin(); it != contents_.end();) {
        if (windows.find(it->first)) {
            ++it;
        } else {
            kept_ -= it->second.pixels.size();
            it = contents_.erase(it);
        }
    }
}

// The result refers to the screen's own frame, so the next compose or set_size changes it.
const std::vector<std::uint32_t>& Screen::compose(const WindowRegistry& windows) {
    drop_gone(windows);
    std::fill(frame_.begin(), frame_.end(), kDesktop);
    const std::vector<std::uint32_t>& order = windows.order();
    // The order runs from front to back, so going through it in reverse lets the front windows
    // overwrite those behind.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const WindowEntry* e = windows.find(*it);
        if (!e || !shown(windows, *e))
            continue;
        const auto& r = e->info;
        const int left = std::max(0, r.left), right = std::min(width_, r.right);
        const int top = std::max(0, r.top), bottom = std::min(height_, r.bottom);
        auto found = contents_.find(*it);
        const Content* c = found == contents_.end() ? nullptr : &found->second;
        for (int y = top; y < bottom; ++y) {
            std::uint32_t* row = frame_.data() + std::size_t(y) * std::size_t(width_);
            // Taken in 64 bits because a window may lie far off the screen, where the difference
            // could overflow an int. It is never negative, as the loops start no earlier than the
            // window's own edge.
            const std::int64_t cy = std::int64_t(y) - r.top;
            for (int x = left; x < right; ++x) {
                const std::int64_t cx = std::int64_t(x) - r.left;
                // Parts of a window with no stored pixels still cover what lies behind them.
                row[x] = c && cx < c->width && cy < c->height
                             ? c->pixels[std::size_t(cy) * std::size_t(c->width) + std::size_t(cx)]
                             : kUnpainted;
            }
        }
    }
    return frame_;
}

// The right and bottom edges are outside the window, as in compose. Gives 0 where only the desktop
// shows.
std::uint32_t Screen::window_at(const WindowRegistry& windows, int x, int y) {
    for (std::uint32_t hwnd : windows.order()) {
        const WindowEntry* e = windows.find(hwnd);
        if (e && shown(windows, *e) && x >= e->info.left && x < e->info.right && y >= e->info.top &&
            y < e->info.bottom)
            return hwnd;
    }
    return 0;
}

} // namespace device
