// A library as the handheld loads it from the device root: an entry point, a named export and an
// export by ordinal. Its entry point tells the loading thread what happened through the thread's
// message queue (WM_APP + reason), which also shows that it shares the program's platform.
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/message.h"

#include <cstdlib>

extern "C" PLATFORM_API BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH && std::getenv("SAMPLE_LIBRARY_REFUSE"))
        return FALSE;
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + reason, 0, 0);
    return TRUE;
}

extern "C" PLATFORM_API int SampleAdd(int a, int b) {
    return a + b;
}

// Exported by ordinal 240.
extern "C" PLATFORM_API int ordinal_240() {
    return 240;
}
