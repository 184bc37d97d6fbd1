#pragma once
// Hooks for tests: scripts the Connection Manager of "cellcore.dll". Not part of the handheld's
// interface. Without a script a connection is up at once.
#include "platform/types.h"

enum PlatformTestConnMgr {
    PLATFORMTEST_CONNMGR_CONNECTED = 0,    // connected at once
    PLATFORMTEST_CONNMGR_AFTER_POLLS = 1,  // "waiting" for the given number of status polls
    PLATFORMTEST_CONNMGR_DISCONNECTED = 2, // every status poll says "disconnected"
    PLATFORMTEST_CONNMGR_FAILS = 3,        // ConnMgrEstablishConnection fails
    PLATFORMTEST_CONNMGR_MISSING = 4,      // the library has none of the three entries
};

PLATFORM_API void PlatformTest_ScriptConnectionManager(PlatformTestConnMgr script, int polls);
// Connections established and not yet released.
PLATFORM_API int PlatformTest_OpenConnections();
// Status polls answered since the program started.
PLATFORM_API int PlatformTest_ConnectionStatusPolls();
