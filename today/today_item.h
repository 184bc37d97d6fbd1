#pragma once
// How the Today screen enters the item library: the checks and registry reads before an item
// window exists, and the one live item, replaced on every entry.
#include "platform/today.h"

#include <string>

namespace today {

inline constexpr char16_t kTodaySkinPath[] =
    u"%program_files%/Zarni/Talkmesh/skins/Today Default/Today Default.skin";
inline constexpr char16_t kTodaySkinName[] = u"TalkmeshToday_1.0";

class TodayStatusPlugin;

// The item entry: the item's window, or null for no item.
HWND initialize_custom_item(TODAYLISTITEM* item, HWND parent);

// Replaces the live item by a new one; null (and nothing changed) when the item is disabled.
HWND create_today_item(TODAYLISTITEM* item, HWND parent, const std::u16string& item_name,
                       const std::u16string& skin_path, const std::u16string& language_path,
                       const std::u16string& registry_name);

// The live item, or null.
TodayStatusPlugin* today_item_instance();
// Deletes the live item: its window goes with it.
void delete_today_item();

} // namespace today
