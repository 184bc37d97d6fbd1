#pragma once
// The free space that tests let the volumes report (PlatformTest_LimitFreeSpace).
#include "platform/types.h"

namespace platform {

// At most this many bytes are reported free; ~0 when unlimited.
ULONGLONG free_space_limit();

} // namespace platform
