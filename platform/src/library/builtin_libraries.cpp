#include "builtin_libraries.h"

#include "platform/kernel.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::library {

struct BuiltinLibrary {
    std::u16string name;
    std::map<std::string, FARPROC> exports;
};

namespace {

// The system libraries the system binds by name. Their entry points are added by the areas that
// implement them; until then every lookup comes back empty and the callers' fallbacks run (the
// optional core functions, the shell's navigate-back ordinal, PhoneMakeCall, the connection
// manager and the touch panel driver).
constexpr const char16_t* kSystemLibraries[] = {
    u"coredll.dll",
    u"aygshell.dll",
    u"phone.dll",
    u"cellcore.dll",
    u"touch.dll",
    // The shell's resources (its menu bars); loaded as a data file.
    u"tapres.dll",
};

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<BuiltinLibrary>> libraries;
};

Registry& registry() {
    static Registry* r = [] {
        auto* made = new Registry;
        for (const char16_t* name : kSystemLibraries) {
            auto library = std::make_unique<BuiltinLibrary>();
            library->name = name;
            made->libraries.push_back(std::move(library));
        }
        return made;
    }();
    return *r;
}

bool same_name(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (CharLowerCharW(a[i]) != CharLowerCharW(b[i]))
            return false;
    return true;
}

BuiltinLibrary* find_locked(Registry& r, std::u16string_view file_name) {
    for (auto& library : r.libraries)
        if (same_name(library->name, file_name))
            return library.get();
    return nullptr;
}

} // namespace

const BuiltinLibrary* find_builtin(std::u16string_view file_name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return find_locked(r, file_name);
}

const std::u16string& builtin_name(const BuiltinLibrary& library) {
    return library.name;
}

FARPROC builtin_export(const BuiltinLibrary& library, const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = library.exports.find(name);
    return it == library.exports.end() ? nullptr : it->second;
}

bool register_builtin_export(std::u16string_view library, const char* name, FARPROC function) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    BuiltinLibrary* target = find_locked(r, library);
    if (!target || !name)
        return false;
    if (function)
        target->exports[name] = function;
    else
        target->exports.erase(name);
    return true;
}

} // namespace platform::library
