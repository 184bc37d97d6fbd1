/*
 * Keeps one program instance running and ties the program's set-up and tear-down to one object. A
 * start first calls show_running_instance_open_bracket, which takes a named mutex and walks the
 * top-level windows through enum_proc; both share the record returned by search(). When nothing is
 * found, the mutex stays held while the Application is built, until release_instance_mutex lets
 * the next start look for windows.
 */
#include "foundation/application.h"

#include "foundation/log.h"

#include "platform/com.h"
#include "platform/kernel.h"

namespace os {
namespace {

Application* g_application = nullptr;

// The prefix has 13 characters; with the longest allowed name, 25, and the terminating zero that
// makes 39, exactly kClassBuffer. A longer prefix needs a larger buffer or a smaller
// kMaxNameLength, or the truncated class name would never compare equal.
const char16_t kClassPrefix[] = u"TegumarClass_";
// The search reads class names into this many characters, the terminating zero included.
constexpr int kClassBuffer = 39;
constexpr int kTitleBuffer = 261;

// The start-up's single-instance record.
struct InstanceSearch {
    std::u16string name;
    // Serves both as the window class to look for and as the name of the mutex.
    std::u16string class_name;
    std::u16string command_line;
    bool found = false;
    HANDLE mutex = nullptr;
};

InstanceSearch& search() {
    static InstanceSearch s;
    return s;
}

// Returning TRUE goes on to the next window and FALSE ends the walk, so at most one window ends up
// counted as the running instance.
BOOL enum_proc(HWND window, LPARAM) {
    InstanceSearch& s = search();
    WCHAR class_name[kClassBuffer];
    int length = GetClassNameW(window, class_name, kClassBuffer);
    class_name[length < 0 ? 0 : length] = 0;
    // GetParent also returns the owner of an owned popup, so such windows are skipped along with
    // child windows.
    if (GetParent(window))
        return TRUE;
    const std::u16string cls = class_name;
    if (cls == s.class_name) {
        log_stream() << u"Application::EnumProc window found hwnd="
                     << int(reinterpret_cast<LONG_PTR>(window)) << u" 1\n";
        const std::u16string text =
            s.command_line.empty() ? std::u16string(u"%CommandLineEmpty%") : s.command_line;
        COPYDATASTRUCT data{};
        data.dwData = 0;
        // The length is in bytes and leaves out the terminating zero: the 18 characters of the
        // placeholder go out as 36 bytes. The receiver has to take the length from cbData.
        data.cbData = DWORD(text.size() * sizeof(char16_t));
        data.lpData = const_cast<char16_t*>(text.data());
        DWORD_PTR result = 0;
        // Bounded: the start-up mutex is held, so a hung instance must not block every start.
        if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                 SMTO_NORMAL, Application::kHandOverTimeoutMs, &result)) {
            if (GetLastError() != ERROR_TIMEOUT && !IsWindow(window))
                return TRUE; // it went while we looked: not a running instance
            log_stream() << u"Application::EnumProc the running instance did not take the "
                            u"command line in time; the hand-over is given up\n";
        }
        // Reached after a timeout too: an instance that is slow to answer still counts as running,
        // so this start ends.
        s.found = true;
        log_stream() << u"Application::EnumProc window found 2\n";
        return FALSE;
    }
    // For a dialog the title decides, as the class name is shared by other programs' dialogs. It
    // is only brought forward; no command line is sent.
    if (cls == u"Dialog") {
        WCHAR title[kTitleBuffer];
        int n = GetWindowTextW(window, title, kTitleBuffer);
        title[n < 0 ? 0 : n] = 0;
        if (std::u16string(title) == s.name) {
            log_stream() << u"Application::EnumProc window found 2\n";
            s.found = true;
            SetForegroundWindow(window);
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace

Application::Application(HINSTANCE instance, const std::u16string& name) {
    CoInitializeEx(nullptr, 0);
    instance_ = instance;
    window_class_name_ = kClassPrefix + name;
    name_ = name;
    if (name.size() > kMaxNameLength)
        gluck(u"Application::Application", u"Application name is too long. Sorry.");
    if (g_application)
        gluck(u"Application::Application", u"instance != 0");
    g_application = this;
    // Comes last because the scheduler builds its hidden window's class from window_class_name_,
    // which must be set by then.
    scheduler_ = std::make_unique<CActiveScheduler>(instance_, window_class_name_);
}

Application::~Application() {
    // The scheduler goes first, while COM is still initialised and current() still answers. Active
    // objects must have finished or been cancelled before this point.
    scheduler_.reset();
    release_instance_mutex();
    g_application = nullptr;
    window_class_name_.clear();
    name_.clear();
    CoUninitialize();
}

Application* Application::current() {
    return g_application;
}

bool Application::show_running_instance_open_bracket(const std::u16string& command_line,
                                                     const std::u16string& name) {
    log_stream() << u"Application::show_running_instance_open_bracket cmd_line=" << command_line
                 << u"\n";
    InstanceSearch& s = search();
    s.name = name;
    s.class_name = kClassPrefix + name;
    s.command_line = command_line;
    s.found = false;
    // Created without ownership; the wait below takes it, whether this process made the mutex or
    // opened an existing one.
    if (!s.mutex)
        s.mutex = CreateMutexW(nullptr, FALSE, s.class_name.c_str());
    if (!s.mutex) {
        log_stream() << u"Application::show_running_instance_open_bracket mutex==0\n";
        return false;
    }
    // A start that is still building its window holds the mutex: wait for it. An instance that
    // died holding it abandons it, which lets this one on.
    DWORD taken = WaitForSingleObject(s.mutex, INFINITE);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED_0) {
        log_stream() << u"Application::show_running_instance_open_bracket mutex==0\n";
        CloseHandle(s.mutex);
        s.mutex = nullptr;
        return false;
    }
    // The return value is no use here, since EnumWindows also returns FALSE when the callback
    // stops the walk; s.found carries the answer.
    EnumWindows(enum_proc, 0);
    return s.found;
}

void Application::release_instance_mutex() {
    InstanceSearch& s = search();
    if (!s.mutex)
        return;
    // A mutex belongs to the thread that waited for it, so this must run on the thread that made
    // the search. Clearing the handle afterwards makes a second call do nothing.
    ReleaseMutex(s.mutex);
    CloseHandle(s.mutex);
    s.mutex = nullptr;
}

} // namespace os
