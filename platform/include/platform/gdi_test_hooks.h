#pragma once
// Hooks for tests: the drawing objects a process holds. Not part of the handheld's interface.
#include "platform/types.h"

// How many drawing objects (DCs, bitmaps, brushes, pens, fonts, regions) have live handles.
PLATFORM_API UINT PlatformTest_LiveGdiObjects();
