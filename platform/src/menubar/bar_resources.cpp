// RegisterMenuBarResource, LoadBitmapW, and the bar resources of "tapres.dll".
#include "bar_resources.h"

#include "../library/builtin_libraries.h"
#include "../library/module_table.h"

#include "platform/errors.h"
#include "platform/kernel.h"

#include <map>
#include <mutex>

namespace platform::menubar {
namespace {

constexpr char16_t kShellResources[] = u"tapres.dll";
constexpr UINT kShellSoftKeyBar = 18100;

struct Store {
    std::mutex lock;
    // By module path (the program's own path for the program), so a library loaded again finds
    // what it registered.
    std::map<std::pair<std::u16string, UINT>, std::vector<ResourceButton>> bars;
};

Store& store() {
    static Store* s = new Store;
    return *s;
}

// Names a module by something that outlasts its handle: a fixed key for the program (also for a
// null instance), the name of a built-in library, or the path of a loaded one. An unknown handle
// gives nothing. Both callers hold the loader lock around this call.
std::optional<std::u16string> module_key(HINSTANCE instance) {
    const HMODULE module = instance ? instance : library::program_module();
    if (module == library::program_module())
        return std::u16string(u"<program>");
    library::ModulePtr found = library::find_module(module);
    if (!found)
        return std::nullopt;
    return found->builtin ? library::builtin_name(*found->builtin) : found->path;
}

bool is_shell_resources(const std::u16string& key) {
    // With equal lengths, the loop below can index both strings. Only the key is lowered, as the
    // constant is in lower case already: "TAPRES.DLL" matches.
    if (key.size() != std::char_traits<char16_t>::length(kShellResources))
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (CharLowerCharW(key[i]) != kShellResources[i])
            return false;
    return true;
}

std::vector<ResourceButton> shell_soft_key_bar() {
    ResourceButton left;
    left.command = 18201;
    left.state = TBSTATE_ENABLED;
    left.style = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
    // The two buttons differ only in their command.
    ResourceButton right = left;
    right.command = 18200;
    return {left, right};
}

} // namespace

std::optional<std::vector<ResourceButton>> find_bar_resource(HINSTANCE instance, UINT id) {
    std::optional<std::u16string> key;
    {
        // Held just for the key and released before the store's lock is taken, so the two are
        // never held together.
        std::lock_guard<std::recursive_mutex> guard(library::loader_mutex());
        key = module_key(instance);
    }
    if (!key)
        return std::nullopt;
    // These resources are built in code and never looked up in the store.
    if (is_shell_resources(*key))
        return id == kShellSoftKeyBar ? std::optional(shell_soft_key_bar()) : std::nullopt;
    std::lock_guard<std::mutex> guard(store().lock);
    auto it = store().bars.find({*key, id});
    if (it == store().bars.end())
        return std::nullopt;
    // A copy, so the caller can use it without the lock.
    return it->second;
}

} // namespace platform::menubar

using namespace platform::menubar;

BOOL RegisterMenuBarResource(HINSTANCE instance, UINT id, const MENUBAR_BUTTON* buttons,
                             UINT count) {
    // Null buttons are accepted with a count of 0, which registers an empty bar.
    if ((count && !buttons) || count > kMaxResourceButtons) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The bar is copied in full before the store is touched. A bad button therefore leaves an
    // earlier registration as it was, and the caller's arrays need not outlive the call.
    std::vector<ResourceButton> bar;
    for (UINT i = 0; i < count; ++i) {
        const MENUBAR_BUTTON& b = buttons[i];
        if ((b.item_count && !b.items) || b.item_count > kMaxResourceItems) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ResourceButton button;
        button.image = b.image;
        button.command = b.command;
        button.state = b.state;
        button.style = b.style;
        button.text = b.text ? b.text : u"";
        for (UINT k = 0; k < b.item_count; ++k)
            button.items.push_back(ResourceItem{b.items[k].flags, b.items[k].id,
                                                b.items[k].text ? b.items[k].text : u""});
        bar.push_back(std::move(button));
    }
    std::optional<std::u16string> key;
    {
        std::lock_guard<std::recursive_mutex> guard(platform::library::loader_mutex());
        key = module_key(instance);
    }
    // The shell's key is refused, since find_bar_resource would never read an entry stored under
    // it.
    if (!key || is_shell_resources(*key)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(store().lock);
    // Registering the same module and id again replaces the earlier bar.
    store().bars[{*key, id}] = std::move(bar);
    return TRUE;
}

HBITMAP LoadBitmapW(HINSTANCE, LPCWSTR) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}
