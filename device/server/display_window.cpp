/*
 * Shows the framebuffer in an SDL window and turns its mouse and keyboard events into stylus and
 * key input. The owner calls show for each new frame and pump to take events; a copy of the last
 * frame is kept so that the window can be redrawn whenever SDL asks, without a new frame. The pen
 * state and the map of held keys pair each release with its press, also when focus is lost in
 * between. Closing is final: once seen, pump keeps returning false.
 */
#include "device/server/display_window.h"

#include "device/server/desktop_keys.h"

#include "platform/message.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace device {
namespace {

constexpr char kTitle[] = "Talkmesh device";
// A desktop monitor shows about twice the handheld's 96 dpi in comfort.
constexpr double kDesktopDpi = 192.0;
constexpr int kDefaultDpi = 96;
constexpr int kLargestScale = 4;
// Beyond any handheld's screen; keeps width * height and the window's size far from overflow.
constexpr int kLargestSide = 4096;

// Whole factors only, so each framebuffer pixel starts as an even square: 96 dpi gives 2, 128
// gives 1.5 rounded to 2, and 500 rounds to 0 and is raised to 1. A dpi of zero or less counts as
// 96.
int scale_for_dpi(int dpi) {
    if (dpi <= 0)
        dpi = kDefaultDpi;
    const int scale = static_cast<int>(std::lround(kDesktopDpi / dpi));
    return std::clamp(scale, 1, kLargestScale);
}

bool size_is_sane(int width, int height) {
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide;
}

class SdlDisplayWindow final : public DisplayWindow {
public:
    // Goes from the texture to the renderer to the window, each before the thing it was made from.
    // The tests let it clean up after an open that failed halfway.
    ~SdlDisplayWindow() override {
        if (texture_)
            SDL_DestroyTexture(texture_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
        if (video_started_)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // On failure it returns with whatever was already made still in the members; the destructor
    // releases it, so the object should be dropped and not opened again.
    bool open(int width, int height, int dpi, std::string& error) {
        if (!size_is_sane(width, height)) {
            error = "the screen size " + std::to_string(width) + "x" + std::to_string(height) +
                    " cannot be shown";
            return false;
        }
        // The device takes its signals itself; SDL must not turn them into window events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL could not start video: ") + SDL_GetError();
            return false;
        }
        // Set right after success, so that later failures still undo the start, and a failed start
        // is not undone.
        video_started_ = true;
        scale_ = scale_for_dpi(dpi);
        window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   width * scale_, height * scale_, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            error = std::string("SDL could not open a window: ") + SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        // A desktop without acceleration can still show the screen through SDL's software
        // renderer.
        if (!renderer_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            error = std::string("SDL could not draw in its window: ") + SDL_GetError();
            return false;
        }
        if (!make_texture(width, height)) {
            error = std::string("SDL could not make the screen's texture: ") + SDL_GetError();
            return false;
        }
        // All zero is black, shown until the first show call.
        frame_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        present();
        return true;
    }

    bool pump(ScreenInput& input) override {
        SDL_Event event;
        // Stops at the event that closes the window; events behind it stay in SDL's queue and are
        // not handed to `input`.
        while (!closed_ && SDL_PollEvent(&event))
            handle(event, input);
        return !closed_;
    }

    // A frame with a bad size or too few pixels is dropped and the previous picture stays. Pixels
    // beyond width * height are ignored.
    void show(const std::vector<std::uint32_t>& pixels, int width, int height) override {
        if (!size_is_sane(width, height))
            return;
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (pixels.size() < count)
            return;
        // At scale 2 a turn from 240x320 to 320x240 makes the window 640x480, replacing any size
        // the user had dragged it to. Frames of an unchanged size leave the window alone.
        if (width != width_ || height != height_) {
            if (!make_texture(width, height))
                return;
            SDL_SetWindowSize(window_, width * scale_, height * scale_);
        }
        // Copied, because present may run again long after the caller's buffer has changed.
        frame_.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(count));
        present();
    }

private:
    // Also sets the logical size, so the renderer hands mouse positions in framebuffer pixels.
    bool make_texture(int width, int height) {
        if (texture_)
            SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) {
            // With no texture the size is zero, so the next show sees a different size and tries
            // to make one again.
            width_ = height_ = 0;
            return false;
        }
        // The framebuffer's top byte is not alpha: the pixels are opaque.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        SDL_RenderSetLogicalSize(renderer_, width, height);
        width_ = width;
        height_ = height;
        return true;
    }

    void present() {
        // The frame must match the texture exactly, since SDL reads height_ rows from it.
        if (!texture_ || frame_.size() != static_cast<std::size_t>(width_) * height_)
            return;
        // The last argument is the length of a row in bytes: 960 for a width of 240.
        SDL_UpdateTexture(texture_, nullptr, frame_.data(),
                          width_ * static_cast<int>(sizeof(std::uint32_t)));
        // When the user's window has other proportions than the screen, the logical size leaves
        // bars at the sides; clearing paints them black.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    void handle(const SDL_Event& event, ScreenInput& input) {
        switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            handle_window(event.window, input);
            break;
        case SDL_RENDER_TARGETS_RESET:
            // The frame is uploaded again from frame_, so nothing has to survive in the renderer.
            present();
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The texture's contents went with the device.
            if (make_texture(width_, height_))
                present();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch input also reaches SDL programs as made-up mouse events; those are left out
            // here and in the motion case.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                pen_button(event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y,
                           input);
            break;
        case SDL_MOUSEMOTION:
            // Moving the mouse without the button is no stylus input, as a stylus is only felt
            // while it touches.
            if (pen_down_ && event.motion.which != SDL_TOUCH_MOUSEID)
                pen_to(WM_MOUSEMOVE, event.motion.x, event.motion.y, input);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(event.key, input);
            break;
        default:
            break;
        }
    }

    void handle_window(const SDL_WindowEvent& event, ScreenInput& input) {
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            present();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may never come to this window; a stylus must not stay down.
            if (pen_down_)
                pen_button(false, pen_x_, pen_y_, input);
            // Keys get the same treatment as the pen: their releases would go to another window.
            release_keys(input);
            break;
        default:
            break;
        }
    }

    void pen_button(bool down, int x, int y, ScreenInput& input) {
        // Keeps downs and ups strictly alternating. The real button release after a focus loss
        // finds the pen already up and is dropped.
        if (down == pen_down_)
            return;
        pen_down_ = down;
        pen_to(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, x, y, input);
    }

    // A drag may leave the window; the stylus stays on the screen's edge.
    void pen_to(std::uint32_t message, int x, int y, ScreenInput& input) {
        // On a width of 240, x = 300 becomes 239 and x = -5 becomes 0. The inner max keeps the
        // upper bound from being -1 when there is no texture, as std::clamp needs low <= high.
        pen_x_ = std::clamp(x, 0, std::max(width_ - 1, 0));
        pen_y_ = std::clamp(y, 0, std::max(height_ - 1, 0));
        input.pen(message, pen_x_, pen_y_);
    }

    // The key is chosen once, at the press, and remembered by scancode. Press Alt+1, let go of
    // Alt, then of 1: the release is still for VK_APP1 and not for '1'.
    void handle_key(const SDL_KeyboardEvent& event, ScreenInput& input) {
        const int scancode = event.keysym.scancode;
        const auto pressed = pressed_.find(scancode);
        if (event.type == SDL_KEYUP) {
            // A release is the release of what was pressed, whatever Alt did meanwhile.
            if (pressed == pressed_.end())
                return;
            const std::uint32_t key = pressed->second;
            pressed_.erase(pressed);
            input.key(key, false);
            return;
        }
        // The desktop's auto-repeat: another press of the same virtual key, without looking at Alt
        // again.
        if (pressed != pressed_.end()) {
            input.key(pressed->second, true);
            return;
        }
        const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
        const std::uint32_t key = handheld_key_for_scancode(scancode, alt);
        // Not recorded, so its release is ignored too.
        if (key == 0)
            return;
        pressed_.emplace(scancode, key);
        input.key(key, true);
    }

    void release_keys(ScreenInput& input) {
        for (const auto& [scancode, key] : pressed_)
            input.key(key, false);
        // Emptied so that a late release from SDL finds nothing and is not reported a second time.
        pressed_.clear();
    }

    bool video_started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Window pixels per framebuffer pixel, fixed by open and reused when the screen turns.
    int scale_ = 1;
    // The texture's size, and 0 with height_ while there is none.
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> frame_;
    bool closed_ = false;
    bool pen_down_ = false;
    // Where the pen last was, already clamped; a focus loss lifts it there.
    int pen_x_ = 0;
    int pen_y_ = 0;
    // The virtual key each held desktop key pressed.
    std::unordered_map<int, std::uint32_t> pressed_;
};

} // namespace

std::unique_ptr<DisplayWindow> open_display_window(int width, int height, int dpi,
                                                   std::string& error) {
    auto window = std::make_unique<SdlDisplayWindow>();
    // Returning null destroys the half-opened window, which also gives back SDL's video.
    if (!window->open(width, height, dpi, error))
        return nullptr;
    return window;
}

} // namespace device
