/*
 * Holds the process's windows, classes and per-thread message queues in a single engine object and
 * keeps them consistent as windows and threads go away. Shared state is changed under
 * engine_mutex(), which functions ending in _locked expect their caller to hold already. Teardown
 * runs through drop_tree_locked, which empties the queue, the thread state and the table for a
 * window and its children. Window procedures and the window server are called only after the lock
 * is released, working from values copied under it.
 */
#include "engine.h"

#include "../dialog/system_classes.h"
#include "../kernel/thread_object.h"
#include "platform/kernel.h"
#include "window_server.h"

#include <algorithm>

namespace platform::window {
namespace {

void drop_tree_locked(Engine& e, const WindowPtr& window, std::vector<HWND>& registered);

// A thread that ends takes its windows, timers and queue with it. Its window procedures are not
// called any more: the thread's own data may already be gone.
void on_thread_exit(DWORD thread) {
    std::vector<HWND> registered;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        // The list is a snapshot, so dropping windows does not disturb the loop. The find() check
        // skips a child that already went with its parent earlier in the loop.
        for (const WindowPtr& window : e.all_windows())
            if (window->thread == thread && e.find(window->handle))
                drop_tree_locked(e, window, registered);
        // The queue goes after the windows, because purge_window_locked does nothing once the
        // queue is gone. What is still in sent at this point, such as entries with a task, is
        // failed here.
        auto it = e.queues.find(thread);
        if (it != e.queues.end()) {
            Queue& queue = *it->second;
            queue.alive = false;
            for (const SentPtr& sent : queue.sent) {
                sent->done = true;
                sent->failed = true;
            }
            queue.sent.clear();
            e.queues.erase(it);
        }
        wake_locked();
    }
    for (HWND handle : registered)
        server().remove_top_level(handle);
}

// The comma expression registers the hook during static initialisation and gives the constant its
// value.
const bool g_exit_hook = (add_thread_exit_hook(on_thread_exit), true);

void clear_thread_state(Engine& e, HWND handle) {
    // Every queue is searched, not just the owner's, so no thread keeps a dropped handle as
    // active, focus or capture.
    for (auto& [thread, queue] : e.queues) {
        if (queue->active == handle)
            queue->active = nullptr;
        if (queue->focus == handle)
            queue->focus = nullptr;
        if (queue->capture == handle)
            queue->capture = nullptr;
    }
    if (e.last_click_window == handle)
        e.last_click_window = nullptr;
}

void drop_tree_locked(Engine& e, const WindowPtr& window, std::vector<HWND>& registered) {
    // Children go first, from a copy of the list, because each recursive call removes its own
    // handle from window->children.
    for (HWND child : std::vector<HWND>(window->children))
        if (WindowPtr c = e.find(child))
            drop_tree_locked(e, c, registered);
    if (WindowPtr parent = e.find(window->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), window->handle), list.end());
    }
    // Must come before e.erase(), since the purge finds the window and its queue through the
    // handle.
    purge_window_locked(window->handle);
    clear_thread_state(e, window->handle);
    if (window->cls)
        --window->cls->windows;
    if (window->top_level() && !window->message_only)
        registered.push_back(window->handle);
    e.erase(window->handle);
}

} // namespace

// ---- the table ----

WindowPtr Engine::find(HWND handle) const {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Handles fit in 30 bits, so 0x3FFFFFFF is the largest value looked up and a sign-extended one
    // is rejected here.
    if (value >= (std::uintptr_t(1) << 30))
        return nullptr;
    const WindowPtr* window = slots_.find(value);
    // The handle's space is checked against the window's own handle.
    if (!window || reinterpret_cast<std::uintptr_t>((*window)->handle) != value)
        return nullptr;
    return *window;
}

HWND Engine::insert(WindowPtr window) {
    // The reference is taken before the pointer is moved into the table, and is used only once the
    // insert has succeeded.
    Window& held = *window;
    std::uintptr_t value = slots_.insert(std::move(window), handle_space_ << kHandleSpaceShift);
    if (value == 0)
        return nullptr;
    held.handle = reinterpret_cast<HWND>(value);
    return held.handle;
}

void Engine::erase(HWND handle) {
    if (find(handle))
        slots_.remove(reinterpret_cast<std::uintptr_t>(handle));
}

void Engine::set_handle_space(std::uint32_t space, std::uint32_t first_generation) {
    // Keeps only the bits that fit between the shift and bit 30, so handles stay below the limit
    // in find(). With a shift of 20, for example, ten bits remain and space 1025 becomes 1.
    handle_space_ = space & ((std::uintptr_t(1) << (30 - kHandleSpaceShift)) - 1);
    slots_.set_first_generation(first_generation);
}

std::vector<WindowPtr> Engine::all_windows() const {
    std::vector<WindowPtr> list;
    slots_.for_each([&](const WindowPtr& window) { list.push_back(window); });
    // Serial order makes the result independent of which slots the windows occupy.
    std::sort(list.begin(), list.end(),
              [](const WindowPtr& a, const WindowPtr& b) { return a->serial < b->serial; });
    return list;
}

QueuePtr Engine::queue_of(DWORD thread) const {
    auto it = queues.find(thread);
    return it == queues.end() ? nullptr : it->second;
}

Queue& Engine::own_queue() {
    const DWORD thread = GetCurrentThreadId();
    // The first call on a thread creates its queue, which stays in the map until on_thread_exit
    // erases it; own_queue_if_any() never creates one.
    QueuePtr& slot = queues[thread];
    if (!slot) {
        slot = std::make_shared<Queue>();
        slot->thread = thread;
    }
    return *slot;
}

Queue* Engine::own_queue_if_any() const {
    return queue_of(GetCurrentThreadId()).get();
}

std::shared_ptr<WindowClass> Engine::find_class(LPCWSTR name_or_atom) const {
    if (!name_or_atom)
        return nullptr;
    // A value below 65536 is an atom, not a pointer, and must not be read as a string. Null was
    // ruled out above because it would pass this test too.
    if (IS_INTRESOURCE(name_or_atom)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name_or_atom));
        for (const auto& c : classes)
            if (c->atom == atom)
                return c;
        return nullptr;
    }
    const std::u16string name(name_or_atom);
    for (const auto& c : classes)
        if (names_equal(c->name, name))
            return c;
    return nullptr;
}

Engine& engine() {
    // Outlives static destructors and late thread exits.
    static Engine* e = [] {
        auto* made = new Engine;
        // Gets the new object directly: calling engine() from there would re-enter this unfinished
        // initialisation.
        dialog::add_system_classes(*made);
        return made;
    }();
    return *e;
}

std::mutex& engine_mutex() {
    // Borrowing the wait mutex lets a queue change and the wake_locked() after it happen under one
    // hold.
    return wait_mutex();
}

void wake_locked() {
    notify_waiters_locked();
}

// ---- helpers ----

bool names_equal(const std::u16string& a, const std::u16string& b) {
    // Also keeps b[i] in range below. Case is folded one unit at a time, so strings of different
    // length never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (CharUpperCharW(a[i]) != CharUpperCharW(b[i]))
            return false;
    return true;
}

std::u16string text_of(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

WindowPtr root_of(const WindowPtr& window) {
    WindowPtr current = window;
    // If a parent is no longer in the table, the last window reached is returned; null in gives
    // null out.
    while (current && !current->top_level()) {
        WindowPtr parent = engine().find(current->parent);
        if (!parent)
            break;
        current = parent;
    }
    return current;
}

bool is_descendant(HWND ancestor, HWND handle) {
    WindowPtr current = engine().find(handle);
    // The climb stops at a top-level window, so ownership does not count, and a window is not its
    // own descendant.
    while (current && !current->top_level()) {
        if (current->parent == ancestor)
            return true;
        current = engine().find(current->parent);
    }
    return false;
}

POINT screen_origin(const Window& window) {
    POINT origin{window.rect.left, window.rect.top};
    HWND parent = window.top_level() ? nullptr : window.parent;
    // Adds up parent offsets: a child at (10,20) in a top-level window at (100,200) gives
    // (110,220). A null parent ends the loop.
    while (WindowPtr p = engine().find(parent)) {
        origin.x += p->rect.left;
        origin.y += p->rect.top;
        parent = p->top_level() ? nullptr : p->parent;
    }
    return origin;
}

bool visible_chain(const Window& window) {
    if (!(window.style & WS_VISIBLE) || window.message_only)
        return false;
    // One hidden ancestor is enough to hide the window, whatever its own style says.
    HWND parent = window.top_level() ? nullptr : window.parent;
    while (WindowPtr p = engine().find(parent)) {
        if (!(p->style & WS_VISIBLE))
            return false;
        parent = p->top_level() ? nullptr : p->parent;
    }
    return true;
}

bool enabled_chain(const Window& window) {
    if (window.style & WS_DISABLED)
        return false;
    HWND parent = window.top_level() ? nullptr : window.parent;
    while (WindowPtr p = engine().find(parent)) {
        if (p->style & WS_DISABLED)
            return false;
        parent = p->top_level() ? nullptr : p->parent;
    }
    return true;
}

void invalidate_locked(Window& window, const RECT* rect, bool erase) {
    const RECT client = client_rect(window);
    RECT area = client;
    // A null rect means the whole client area. Otherwise the part outside is cut off:
    // (90,40,200,200) in a 100 by 50 client becomes (90,40,100,50).
    if (rect && !IntersectRect(&area, rect, &client))
        return;
    if (IsRectEmpty(&area))
        return;
    // The update area is one bounding rectangle, so two distant areas also cover the space between
    // them. The erase flag stays set once requested.
    UnionRect(&window.update, &window.update, &area);
    window.erase = window.erase || erase;
    if (QueuePtr queue = engine().queue_of(window.thread)) {
        // Keyed by serial, so repeated invalidation leaves a single paint entry per window.
        queue->paint[window.serial] = window.handle;
        wake_locked();
    }
}

RECT client_rect(const Window& window) {
    // An inverted window rectangle gives an empty client area instead of negative sizes.
    return RECT{0, 0, std::max<LONG>(0, window.width()), std::max<LONG>(0, window.height())};
}

void purge_window_locked(HWND handle) {
    WindowPtr window = engine().find(handle);
    if (!window)
        return;
    QueuePtr queue = engine().queue_of(window->thread);
    if (!queue)
        return;
    auto for_window = [handle](const MSG& m) { return m.hwnd == handle; };
    queue->posted.erase(std::remove_if(queue->posted.begin(), queue->posted.end(), for_window),
                        queue->posted.end());
    queue->input.erase(std::remove_if(queue->input.begin(), queue->input.end(), for_window),
                       queue->input.end());
    queue->paint.erase(window->serial);
    for (auto it = queue->timers.begin(); it != queue->timers.end();)
        it = it->hwnd == handle ? queue->timers.erase(it) : std::next(it);
    for (auto it = queue->sent.begin(); it != queue->sent.end();) {
        // Entries with a task stay queued even if they name this handle. The others are marked
        // failed before removal, so whoever still holds one sees that it ended.
        if (!(*it)->task && (*it)->hwnd == handle) {
            (*it)->done = true;
            (*it)->failed = true;
            it = queue->sent.erase(it);
        } else {
            ++it;
        }
    }
    wake_locked();
}

std::vector<HWND> drop_window_locked(const WindowPtr& window) {
    // Collects the top-level handles that were dropped, so the caller can tell the server after
    // releasing the lock, as on_thread_exit does.
    std::vector<HWND> registered;
    drop_tree_locked(engine(), window, registered);
    return registered;
}

LRESULT call_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc = nullptr;
    {
        // Only the lookup is locked. The procedure may call back into functions that take this
        // mutex, which is not recursive.
        Lock lock(engine_mutex());
        WindowPtr window = engine().find(handle);
        if (!window)
            return 0;
        proc = window->proc;
    }
    return proc ? proc(handle, message, wparam, lparam) : 0;
}

TopLevelInfo info_of_locked(const Window& window) {
    TopLevelInfo info;
    info.class_name = window.cls ? window.cls->name : std::u16string();
    info.text = window.text;
    info.owner = window.owner;
    info.rect = window.rect;
    info.visible = (window.style & WS_VISIBLE) != 0;
    // Visible and enabled reflect the window's own style bits, not those of its ancestors.
    info.enabled = !(window.style & WS_DISABLED);
    info.minimized = (window.style & WS_MINIMIZE) != 0;
    info.process_id = GetCurrentProcessId();
    info.thread_id = window.thread;
    info.ex_style = window.ex_style;
    return info;
}

void sync_top_level(HWND handle) {
    TopLevelInfo info;
    {
        // Child and message-only windows are left out, matching drop_tree_locked, which reports
        // neither for removal. The copied info lets the server call run without the lock.
        Lock lock(engine_mutex());
        WindowPtr window = engine().find(handle);
        if (!window || !window->top_level() || window->message_only)
            return;
        info = info_of_locked(*window);
    }
    server().update_top_level(handle, info);
}

} // namespace platform::window
