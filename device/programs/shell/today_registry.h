#pragma once
// The Today screen's registry: the items' registrations it reads, and the device's record of the
// screen under HKEY_LOCAL_MACHINE\device::kTodayStateKey (the published items, the item being
// entered, the items skipped until the next reload, the switches tests set).
#include "platform/registry.h"

#include <string>

namespace shell::today {

// A key under HKEY_LOCAL_MACHINE, made when `create` is set; null when it cannot be had.
HKEY open_machine_key(const char16_t* path, bool create);
bool read_dword(HKEY key, const char16_t* name, DWORD& out);
bool read_text(HKEY key, const char16_t* name, std::u16string& out);

// Values of the device's record; a missing value reads as empty or as `fallback`.
std::u16string state_text(const char16_t* name);
DWORD state_dword(const char16_t* name, DWORD fallback);
bool has_state(const char16_t* name);
void write_state(const char16_t* name, const std::u16string& text);
void delete_state(const char16_t* name);

} // namespace shell::today
