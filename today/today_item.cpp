#include "today/today_item.h"

#include "foundation/named_mutex_lock.h"
#include "foundation/registry.h"
#include "platform/gdi.h"
#include "today/skin_probe.h"
#include "today/today_plugin.h"
#include "today/today_settings.h"
#include "ui/skin/platform_kind.h"

#include <memory>

namespace today {

namespace {

std::unique_ptr<TodayStatusPlugin>& instance() {
    static std::unique_ptr<TodayStatusPlugin> plugin;
    return plugin;
}

} // namespace

HWND initialize_custom_item(TODAYLISTITEM* item, HWND parent) {
    // The skin is looked for in the product's own folder whatever "InstallDir" says: the
    // installer puts it there even when the program goes to a storage card.
    ui::Point screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!item || !check_skin_file(kTodaySkinPath, kTodaySkinName, screen, ui::is_smartphone()))
        return nullptr;
    os::NamedMutexLock lock(kSettingsMutex);
    os::reg_read_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Zarni Talkmesh", u"InstallDir",
                        install_folder());
    return create_today_item(item, parent, u"TalkmeshToday", kTodaySkinPath, language_file(),
                             u"Talkmesh");
}

HWND create_today_item(TODAYLISTITEM* item, HWND parent, const std::u16string& item_name,
                       const std::u16string& skin_path, const std::u16string& language_path,
                       const std::u16string& registry_name) {
    if (!item->fEnabled)
        return nullptr;
    const std::u16string key =
        u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\" + registry_name;
    os::reg_write_dword(key, u"Enabled", 0);
    // The old window goes before the new one exists: the Today screen never holds two.
    instance().reset();
    instance() = std::make_unique<TodayStatusPlugin>(item->hinstDLL, parent, item_name, skin_path,
                                                     language_path);
    os::reg_write_dword(key, u"Enabled", 1);
    return instance()->window();
}

TodayStatusPlugin* today_item_instance() {
    return instance().get();
}

void delete_today_item() {
    instance().reset();
}

} // namespace today
