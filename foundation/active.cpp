#include "foundation/active.h"

#include "foundation/active_scheduler_impl.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "foundation/timer.h"

#include <algorithm>
#include <vector>

using liba::operator<<;

namespace os {
namespace {

std::atomic<int> g_next_id{1};

// A timer that comes due at most this long before another is held back for it, so that timers
// running in step (the program's polls) wake the thread once, not once each, when the time one
// of them takes to run has moved the other's restart a little later. Timers are never early.
constexpr LONG kCoalesceMs = 16;
std::atomic<CActiveScheduler*> g_current{nullptr};

[[noreturn]] void fail(const char16_t* place, const char16_t* before, int number,
                       const char16_t* after) {
    std::u16string message = before;
    message << number << after;
    gluck(place, message.c_str());
}

CActiveScheduler& scheduler_for(const char16_t* place) {
    CActiveScheduler* scheduler = CActiveScheduler::current();
    if (!scheduler)
        gluck(place, u"No active scheduler");
    return *scheduler;
}

LRESULT hidden_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* scheduler = reinterpret_cast<CActiveScheduler*>(GetWindowLongW(window, GWL_USERDATA));
    if (scheduler) {
        if (message == CActiveSchedulerImpl::kReadyMessage)
            scheduler->process_actives();
        else if (message == WM_TIMER && wparam == CActiveSchedulerImpl::kTimerId)
            scheduler->impl().check_timers();
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

// ---- CActive ----

CActive::CActive() : id_(g_next_id.fetch_add(1)) {}

CActive::~CActive() {
    if (active_.load())
        fail(u"CActive::~CActive()", u"Active object ", id_, u" is already active");
}

void CActive::set_active() {
    scheduler_for(u"CActive::set_active()").set_active(*this);
}

void CActive::notify() {
    scheduler_for(u"CActive::notify()").notify(*this);
}

void CActive::cancel() {
    if (active_.load())
        scheduler_for(u"CActive::cancel()").cancel(*this);
}

// ---- the scheduler's state and hidden window ----

CActiveSchedulerImpl::CActiveSchedulerImpl(CActiveScheduler& owner, HINSTANCE instance,
                                           const std::u16string& window_class_name)
    : owner(owner), class_name(u"CActive" + window_class_name), instance(instance) {
    const std::u16string& name = class_name;
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = hidden_window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = name.c_str();
    RegisterClassW(&wc); // a repeated registration fails, and the class is there anyway
    window = CreateWindowExW(0, name.c_str(), name.c_str(), WS_POPUP, CW_USEDEFAULT, 0,
                             CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
    SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
}

CActiveSchedulerImpl::~CActiveSchedulerImpl() {
    if (window) {
        SetWindowLongW(window, GWL_USERDATA, 0);
        DestroyWindow(window);
    }
    UnregisterClassW(class_name.c_str(), instance);
}

void CActiveSchedulerImpl::add_timer(TimerActive* timer) {
    {
        ScopeLock guard(&lock);
        timers.push_back(timer);
    }
    check_timers();
}

void CActiveSchedulerImpl::remove_timer(TimerActive* timer) {
    ScopeLock guard(&lock);
    timers.remove(timer);
}

void CActiveSchedulerImpl::check_timers() {
    KillTimer(window, kTimerId);
    const DWORD now = GetTickCount();
    std::vector<TimerActive*> due;
    bool any_left = false;
    LONG nearest = 0x7FFFFFFF;
    LONG arm = 0; // when the window timer goes off: the nearest, or a little later
    {
        ScopeLock guard(&lock);
        for (auto it = timers.begin(); it != timers.end();) {
            // A signed difference, so the wrap of the tick count after 49.7 days is harmless.
            const auto remaining = static_cast<LONG>((*it)->due() - now);
            if (remaining < 1) {
                due.push_back(*it);
                it = timers.erase(it);
            } else {
                // Every waiting timer counts, however far away: the window timer is armed
                // whenever one waits.
                nearest = std::min(nearest, remaining);
                any_left = true;
                ++it;
            }
        }
        for (TimerActive* timer : timers) {
            const auto remaining = static_cast<LONG>(timer->due() - now);
            if (remaining > arm && remaining - nearest <= kCoalesceMs)
                arm = remaining;
        }
    }
    for (TimerActive* timer : due)
        timer->notify();
    if (any_left)
        SetTimer(window, kTimerId, static_cast<UINT>(arm), nullptr);
}

// ---- CActiveScheduler ----

CActiveScheduler::CActiveScheduler(HINSTANCE instance, const std::u16string& window_class_name)
    : impl_(std::make_unique<CActiveSchedulerImpl>(*this, instance, window_class_name)) {
    CActiveScheduler* none = nullptr;
    g_current.compare_exchange_strong(none, this);
}

CActiveScheduler::~CActiveScheduler() {
    const int live = impl_->active_counter.load();
    if (live != 0) {
        std::u16string message = u"Some active objects still live while scheduler is terminating "
                                 u"active_counter=";
        message << live;
        gluck(u"", message.c_str());
    }
    CActiveScheduler* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CActiveScheduler* CActiveScheduler::current() {
    return g_current.load();
}

HWND CActiveScheduler::window() const {
    return impl_->window;
}

void CActiveScheduler::set_active(CActive& object) {
    if (object.active_.load())
        fail(u"CActiveScheduler::set_active()", u"Object ", object.id_, u" is already active");
    object.active_ = true;
    impl_->active_counter.fetch_add(1);
}

void CActiveScheduler::notify(CActive& object) {
    // Read without the lock: the owner sets the object active before starting the work.
    if (!object.active_.load())
        fail(u"CActiveScheduler::notify()", u"Active object ", object.id_, u" is not active");
    ScopeLock guard(&impl_->lock);
    if (object.ready_)
        return; // already waiting to run: it runs once
    object.ready_ = true;
    impl_->ready.push_back(&object);
    PostMessageW(impl_->window, CActiveSchedulerImpl::kReadyMessage, 0, 0);
}

void CActiveScheduler::process_actives() {
    for (;;) {
        CActive* object;
        {
            ScopeLock guard(&impl_->lock);
            if (impl_->ready.empty())
                return;
            object = impl_->ready.front();
            impl_->ready.pop_front();
            object->ready_ = false;
        }
        if (!object->active_.load())
            fail(u"CActiveScheduler::process_actives()", u"Active object ", object->id_,
                 u" is not marked active");
        object->active_ = false;
        impl_->active_counter.fetch_sub(1);
        object->RunL();
    }
}

void CActiveScheduler::cancel(CActive& object) {
    object.DoCancel();
    bool took_message = false;
    bool quit = false;
    WPARAM quit_code = 0;
    for (;;) {
        {
            ScopeLock guard(&impl_->lock);
            auto it = std::find(impl_->ready.begin(), impl_->ready.end(), &object);
            if (it != impl_->ready.end()) {
                impl_->ready.erase(it);
                object.ready_ = false;
                object.active_ = false;
                impl_->active_counter.fetch_sub(1);
                break;
            }
        }
        // Wait for the next wake-up of the hidden window without dispatching it; everything else
        // the thread would do waits meanwhile.
        MSG message;
        const BOOL got = GetMessageW(&message, impl_->window, CActiveSchedulerImpl::kReadyMessage,
                                     CActiveSchedulerImpl::kReadyMessage);
        if (got == -1)
            break;
        if (got == 0) {
            // A quit request: kept for the main loop, and the wait goes on for the object.
            quit = true;
            quit_code = message.wParam;
            continue;
        }
        took_message = true;
    }
    if (took_message)
        PostMessageW(impl_->window, CActiveSchedulerImpl::kReadyMessage, 0, 0);
    if (quit)
        PostQuitMessage(static_cast<int>(quit_code));
}

} // namespace os
