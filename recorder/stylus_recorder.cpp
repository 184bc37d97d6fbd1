/*
 * Carries out recording and replay. A session prompts the user, hooks the touch driver, notes the
 * program in front and routes samples to recording_ while the stop square is up; save_macro then
 * asks for a name and writes the macro file, the shortcut and the name hand-over, in that order.
 * Replay goes the other way: the command line yields a name, load_macro reads the file, the target
 * is brought forward and the events become mouse input. Faults come back as false or an empty
 * optional.
 */
#include "recorder/stylus_recorder.h"

#include "recorder/macro_names.h"
#include "recorder/name_dialog.h"
#include "recorder/stepcaster_texts.h"
#include "recorder/stop_square.h"
#include "recorder/touch_callback.h"
#include "recorder/touch_hook.h"

#include "foundation/log.h"

#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/touch.h"
#include "platform/window.h"

#include <algorithm>

namespace stepcaster {
namespace {

// A macro file is a few events per tap; anything this large is not one.
constexpr DWORD kLargestMacro = 16 * 1024 * 1024;

// The program in front: "Today" for the Today screen, the module path of another program, or
// empty.
std::u16string capture_target() {
    HWND window = GetForegroundWindow();
    if (!window)
        return std::u16string();
    WCHAR class_name[64] = {}, title[64] = {};
    GetClassNameW(window, class_name, 64);
    GetWindowTextW(window, title, 64);
    if (std::u16string(class_name) == u"DesktopExplorerWindow" &&
        std::u16string(title) == u"Desktop")
        return u"Today";
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process_id);
    if (!process)
        return std::u16string();
    WCHAR path[MAX_PATH] = {};
    // On Windows CE the call takes a process handle here and gives the path of that process's
    // program.
    const DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(process), path, MAX_PATH);
    CloseHandle(process);
    // A count of MAX_PATH means the path may be cut short, so it is dropped like a failure.
    return std::u16string(path, n < MAX_PATH ? n : 0);
}

bool activate_target(const std::u16string& target) {
    // With no target the events play over whatever is in front.
    if (target.empty())
        return true;
    if (target == u"Today") {
        HWND today = FindWindowW(u"DesktopExplorerWindow", u"Desktop");
        if (!today || !SetForegroundWindow(today))
            return false;
    } else {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.lpVerb = u"open";
        info.lpFile = target.c_str();
        info.nShow = SW_SHOW;
        if (!ShellExecuteEx(&info))
            return false;
    }
    // Gives the target time to come up before the first tap lands on it.
    Sleep(1000);
    return true;
}

void play_event(const MacroEvent& e, int width, int height) {
    if (e.type == MacroEvent::DelayEvent) {
        // A damaged or hand-made file's pause of weeks would hold the recorder for them.
        Sleep(std::min(e.milliseconds, kLongestReplayPause));
        return;
    }
    // Flags of 3 press and 1 releases; 2 lacks the valid bit and is skipped.
    if (!(e.flags & kSampleValid))
        return;
    const DWORD button = (e.flags & kSampleDown) ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    mouse_event(MOUSEEVENTF_ABSOLUTE | button, absolute_coordinate(int(e.x), width),
                absolute_coordinate(int(e.y), height), 0, 0);
}

void note(const std::u16string& text) {
    os::log_stream() << text;
}

} // namespace

std::u16string recorder_folder() {
    WCHAR path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::u16string own(path, n < MAX_PATH ? n : 0);
    const std::size_t slash = own.find_last_of(u'\\');
    // \Rec\Stepcaster.exe gives \Rec\; a path that is unavailable, too long or without a backslash
    // gives the root.
    return slash == std::u16string::npos ? u"\\" : own.substr(0, slash + 1);
}

bool save_macro_file(const std::u16string& path, const Macro& macro) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::vector<std::uint8_t> bytes = encode_macro(macro);
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    // CloseHandle stands first so that the file is closed after a failed write too.
    return CloseHandle(file) && whole;
}

std::optional<Macro> load_macro(const std::u16string& folder, const std::u16string& name) {
    const std::u16string path = macro_path(folder, name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        note(u"Stepcaster: no macro " + path + u"\n");
        return std::nullopt;
    }
    const DWORD size = GetFileSize(file, nullptr);
    // GetFileSize reports failure as 0xFFFFFFFF, which is over the limit too; the buffer then
    // stays empty instead of taking 4 GB.
    std::vector<std::uint8_t> bytes(size <= kLargestMacro ? size : 0);
    DWORD read = 0;
    const bool whole = size <= kLargestMacro &&
                       ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) &&
                       read == bytes.size();
    CloseHandle(file);
    // Stands as the logged reason when decode_macro is not reached.
    std::string why = "it cannot be read whole";
    std::optional<Macro> macro = whole ? decode_macro(bytes, &why) : std::nullopt;
    if (!macro) {
        std::u16string reason;
        for (char c : why)
            reason += char16_t(c);
        note(u"Stepcaster: the macro " + path + u" is refused: " + reason + u"\n");
    }
    return macro;
}

StylusRecorder::StylusRecorder() {
    // Opened for a replay too, although only save_macro writes to it.
    exchange_.open(os::kExchangeName, os::kExchangeSize);
}

bool StylusRecorder::record_session() {
    if (MessageBoxW(nullptr, kSetUp, kTitle, MB_OKCANCEL | MB_SETFOREGROUND | MB_TOPMOST) != IDOK)
        return false;
    if (!install_touch_hook(&touch_callback))
        return false;
    target_.reset();
    // The square sits at the centre of the screen as it is turned now.
    recording_.start(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Read before the stop square, a window of this program, is shown.
    target_ = capture_target();
    // Samples are recorded from here to the reset below; taps on the set-up prompt before it and
    // on the name dialog after it are not.
    MacroRecording::make_current(&recording_);
    const bool shown = run_stop_square(recording_.square_left(), recording_.square_top());
    MacroRecording::make_current(nullptr);
    return shown && save_macro();
}

// Cancelling the name counts as success, since it is no fault; the events then stay unused until
// start() clears them.
bool StylusRecorder::save_macro() {
    if (!target_)
        return false;
    const std::u16string folder = recorder_folder();
    std::u16string name;
    switch (run_name_dialog(folder, name)) {
    case NameAnswer::cancelled:
        return true;
    case NameAnswer::failed:
        return false;
    case NameAnswer::done:
        break;
    }
    const Macro macro{*target_, recording_.finish()};
    if (!save_macro_file(macro_path(folder, name), macro))
        return false;
    // An overwritten macro gets its shortcut made again.
    const std::u16string shortcut = shortcut_path(folder, name);
    DeleteFileW(shortcut.c_str());
    WCHAR own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    // Both parts are quoted because either may hold spaces; name_from_command_line takes the
    // quotes off the name again at replay.
    const std::u16string command = u"\"" + std::u16string(own) + u"\" \"" + name + u"\"";
    if (!SHCreateShortcut(shortcut.c_str(), command.c_str()))
        return false;
    // Sent last, so that a name is handed over only once its macro file and shortcut have been
    // made.
    return exchange_.write(name);
}

bool StylusRecorder::play(const std::u16string& command_line) {
    const std::u16string name = name_from_command_line(command_line);
    const std::u16string folder = recorder_folder();
    if (!usable_macro_name(folder, name)) {
        note(u"Stepcaster: no macro can be named " + name + u"\n");
        return false;
    }
    const std::optional<Macro> macro = load_macro(folder, name);
    // The macro is loaded first, so a missing or damaged file brings no program to the front.
    if (!macro || !activate_target(macro->target))
        return false;
    play_events(macro->events);
    return true;
}

void play_events(const std::vector<MacroEvent>& events) {
    // Measured once for the whole replay, so a turn of the screen midway is not followed.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (const MacroEvent& e : events)
        play_event(e, width, height);
}

} // namespace stepcaster
