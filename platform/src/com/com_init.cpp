/*
 * Counts COM initialisations separately for each thread, which is what CoCreateInstance checks
 * before it makes anything.
 */
#include "platform/com.h"

#include "com_state.h"

#include <cstdlib>

namespace {
thread_local int t_com_count = 0;
thread_local DWORD t_com_mode = 0;
} // namespace

namespace platform::com {

bool thread_initialized() {
    return t_com_count > 0;
}

} // namespace platform::com

HRESULT CoInitializeEx(LPVOID, DWORD flags) {
    if (t_com_count > 0) {
        if (flags != t_com_mode)
            return RPC_E_CHANGED_MODE;
        ++t_com_count;
        // A nested call with the same mode still counts, so it needs its own CoUninitialize.
        return S_FALSE;
    }
    t_com_mode = flags;
    ++t_com_count;
    return S_OK;
}

void CoUninitialize() {
    if (t_com_count > 0)
        --t_com_count;
}

LPVOID CoTaskMemAlloc(std::size_t size) {
    // Zero bytes become one, so null means only failure.
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}
