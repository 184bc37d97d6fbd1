#pragma once
// What the device hands its shell, through the shell's taskbar window:
//   WM_KEYDOWN and WM_KEYUP, posted, wParam the key: a button the shell serves (on Pocket PC the
//     application buttons and Start; on Smartphone a hold key held past the hold time, key down
//     only).
//   WM_COPYDATA, sent, dwData kShellOpen, the data a UTF-16 path, a NUL and the parameters:
//     opened as a tap in a file list opens it (devicectl run).
//   kTodayCommand, posted, wParam a TodayCommand (lParam the item's index for kTodaySelect):
//     devicectl today's requests, handed on to the Today screen.
// The Today screen publishes its items under HKEY_LOCAL_MACHINE\kTodayStateKey, value "Items":
// one line per item, "<name> height=<cyp> width=<pixels> selectability=<n> selected=<0|1>
// answers=<ones>/<all> last=<answer>", the answers counting its refresh queries. A change of the
// answers alone is written only when kTodayPublish asks (devicectl today does). With the DWORD
// "HoldReady" of that key at 1 when the shell starts, "SYSTEM/ShellAPIReady" stays clear until
// kTodayReady. The shell started with kStartupArgument opens the startup folder's shortcuts. The
// application buttons live under HKEY_LOCAL_MACHINE\kButtonsKey: one subkey per button, named "40"
// and the button's virtual key in hex ("40C1" for VK_APP1), whose default value is the command line
// it runs and whose "Name" and "Icon" ("file,index") describe it.
#include <cstdint>

namespace device {

inline constexpr std::uint32_t kShellOpen = 0x4F50454Eu;
inline constexpr char kStartupArgument[] = "--startup";
inline constexpr char16_t kButtonsKey[] = u"SOFTWARE\\Microsoft\\Shell\\Keys";
inline constexpr char16_t kTodayStateKey[] = u"Software\\TalkmeshDevice\\Today";
inline constexpr std::uint32_t kTodayCommand = 0x0400 + 0x1E0;
enum TodayCommand : std::uint32_t {
    kTodayReload = 0,
    kTodaySelect = 1,
    kTodayAction = 2,
    kTodayReady = 3,
    kTodayPublish = 4
};

} // namespace device
