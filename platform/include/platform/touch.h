#pragma once
// The touch panel driver "\Windows\touch.dll" (its entry points are bound by name with
// GetProcAddressW) and input injection through mouse_event.
#include "platform/types.h"

// Sample flags the driver's callback receives.
#define TouchSampleValidFlag 0x01u
#define TouchSampleDownFlag 0x02u

// Called on the driver's thread of the program that enabled the hook, for every sample, with X
// and Y in quarter pixels of the screen as it is turned now, through the calibration last set.
using PFN_TOUCH_PANEL_CALLBACK = BOOL (*)(DWORD flags, INT x, INT y);
// "TouchPanelEnable": the device sends this program every stylus sample and delivers none itself,
// until the program ends. FALSE without a device.
using PFN_TOUCH_PANEL_ENABLE = BOOL (*)(PFN_TOUCH_PANEL_CALLBACK callback);
// "TouchPanelSetCalibration": fits the map from raw readings to screen points to `count` pairs
// (at least three, not all on one line); FALSE when they cannot be fitted.
using PFN_TOUCH_PANEL_SET_CALIBRATION = BOOL (*)(INT count, const INT* screen_x,
                                                 const INT* screen_y, const INT* raw_x,
                                                 const INT* raw_y);

#define MOUSEEVENTF_MOVE 0x0001u
#define MOUSEEVENTF_LEFTDOWN 0x0002u
#define MOUSEEVENTF_LEFTUP 0x0004u
#define MOUSEEVENTF_ABSOLUTE 0x8000u

// Stylus input as if from the panel, past any touch hook. With MOUSEEVENTF_ABSOLUTE, dx and dy
// run 0..65535 over the screen (pixel dx * width / 65536); a press or release applies its
// position without a move. Only absolute input is taken.
PLATFORM_API void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, DWORD_PTR extra);
