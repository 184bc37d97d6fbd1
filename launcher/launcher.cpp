/*
 * Hands a command line to a running main program or starts that program, with an optional splash
 * window meanwhile. run_launcher drives it: it tries the handover, creates the splash if the line
 * asks for one, starts the program and then pumps messages until the splash closes. The splash
 * procedure ends that loop from its timers. g_splash carries the bitmap and its size from window
 * creation to painting and to the final release.
 */
#include "launcher/launcher.h"

#include "foundation/application.h"
#include "foundation/file_info.h"
#include "foundation/path.h"

#include "platform/gdi.h"
#include "platform/shell.h"

namespace launcher {
namespace {

constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT_PTR kMainWindowTimer = 2;
constexpr int kIconResource = 116;

struct Splash {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
};

// Filled before the window is created, because both the window's size and paint_splash depend on
// it. Without a bitmap the size stays 0 by 0 and nothing is drawn.
Splash g_splash;

std::u16string main_window_class() {
    return std::u16string(u"TegumarClass_") + kMainProgram;
}

// BeginPaint and EndPaint run even without a bitmap: they validate the window, and without them
// WM_PAINT would keep coming back.
void paint_splash(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc && g_splash.bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_splash.bitmap);
        BitBlt(dc, 0, 0, g_splash.width, g_splash.height, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before it can be deleted later, so the old
        // object goes back first.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
}

} // namespace

// "recognize" must match whole, while "magic" is a mere prefix. The blank in "contact " matters:
// "contact 5" gets a splash, "contacts" does not.
bool wants_splash(const std::u16string& command_line) {
    return command_line.empty() || command_line == u"recognize" ||
           command_line.starts_with(u"magic") || command_line.starts_with(u"contact ");
}

bool register_splash_class(HINSTANCE instance) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = splash_window_proc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kSplashClass;
    return RegisterClassW(&window_class) != 0;
}

bool create_splash_window(HINSTANCE instance, int show_command) {
    if (!register_splash_class(instance))
        return false;
    g_splash.bitmap = SHLoadDIBitmap(os::expand_path(u"%app_path%/splash.bmp").c_str());
    BITMAP info{};
    if (g_splash.bitmap && GetObjectW(g_splash.bitmap, sizeof info, &info)) {
        g_splash.width = info.bmWidth;
        g_splash.height = info.bmHeight;
    }
    HDC screen = GetDC(nullptr);
    const int screen_width = GetDeviceCaps(screen, HORZRES);
    const int screen_height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    // A popup has no frame, so the window is just the bitmap's size. On a 240 by 320 screen a 200
    // by 100 bitmap lands at (20, 110).
    HWND window =
        CreateWindowExW(0, kSplashClass, u"Talkmesh", WS_POPUP, (screen_width - g_splash.width) / 2,
                        (screen_height - g_splash.height) / 2, g_splash.width, g_splash.height,
                        nullptr, nullptr, instance, nullptr);
    if (!window)
        return false;
    ShowWindow(window, show_command);
    // Paints at once, since the message loop starts only after the main program has been launched.
    UpdateWindow(window);
    SetTimer(window, kLifetimeTimer, kSplashLifetimeMs, nullptr);
    SetTimer(window, kMainWindowTimer, kMainWindowPollMs, nullptr);
    return true;
}

void start_main_program(const std::u16string& command_line) {
    os::execute_file(u"%app_path%/Talkmesh.exe", command_line);
}

LRESULT splash_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint_splash(window);
        return 0;
    case WM_TIMER:
        // WM_CLOSE reaches DefWindowProcW, which destroys the window; WM_DESTROY then posts the
        // quit message that ends the loop in run_launcher.
        if (wparam == kLifetimeTimer ||
            (wparam == kMainWindowTimer && FindWindowW(main_window_class().c_str(), nullptr)))
            PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

int run_launcher(HINSTANCE instance, const std::u16string& command_line, int show_command) {
    os::Application application(instance, kMainProgram);
    if (os::Application::show_running_instance_open_bracket(command_line, kMainProgram))
        return 0;
    // A splash that cannot be created does not stop the start; it only skips the message loop.
    const bool splash = wants_splash(command_line) && create_splash_window(instance, show_command);
    start_main_program(command_line);
    os::Application::release_instance_mutex();
    if (splash) {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Tests the bitmap rather than `splash`, because the bitmap may have loaded although the
    // window could not be created.
    if (g_splash.bitmap)
        DeleteObject(g_splash.bitmap);
    return 0;
}

} // namespace launcher
