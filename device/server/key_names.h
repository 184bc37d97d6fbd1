#pragma once
// The handheld's keys by name, as devicectl's "key" verb takes them, and the desktop keyboard's
// stand-ins for the handheld's buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace device {

// The virtual key of a name, in any case: the handheld's buttons ("soft1", "talk", "app1", ...),
// the keys of a keyboard ("enter", "a", "7", ...) or a number ("0x26"). Nothing for a name it
// does not know.
std::optional<std::uint32_t> key_by_name(std::string_view name);

// The names, for help.
std::string key_names_help();

} // namespace device
