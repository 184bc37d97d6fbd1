#pragma once
// The one application object of a program: COM for the UI thread, the window class name all its
// skinned windows use, the active-object scheduler, and the single-instance start-up: a second
// start hands its command line to the running instance and ends.
#include "foundation/active.h"
#include "foundation/singleton.h"

#include <memory>
#include <string>

namespace os {

class Application : public Singleton<Application> {
public:
    // The window class name is "TegumarClass_" + name; names longer than kMaxNameLength are
    // fatal, since the instance search could never match their class.
    Application(HINSTANCE instance, const std::u16string& name);
    virtual ~Application();

    static constexpr std::size_t kMaxNameLength = 25;
    // The hand-over waits this long for the running instance before giving up.
    static constexpr UINT kHandOverTimeoutMs = 10000;

    // The process's application, or null.
    static Application* current();

    CActiveScheduler& scheduler() { return *scheduler_; }
    HINSTANCE instance() const { return instance_; }
    const std::u16string& window_class_name() const { return window_class_name_; }
    const std::u16string& name() const { return name_; }

    // Waits for the start-up mutex named like the window class, then looks for a running
    // instance: a top-level window of the class gets the command line ("%CommandLineEmpty%" when
    // empty); a top-level "Dialog" window titled `name` is brought to the front. True when one
    // was found: the caller ends. False: this process holds the start-up mutex (unless it could
    // not be made) and starts.
    static bool show_running_instance_open_bracket(const std::u16string& command_line,
                                                   const std::u16string& name);
    // Lets the next start go on; nothing when the mutex is not held.
    static void release_instance_mutex();

private:
    HINSTANCE instance_;
    std::u16string window_class_name_;
    std::u16string name_;
    std::unique_ptr<CActiveScheduler> scheduler_;
};

} // namespace os
