#pragma once
// Filling the line's variable-size structures: the fixed part, then the texts when the caller's
// buffer holds them all, with the total, needed and used sizes set as the handheld sets them.
#include "platform/tapi.h"

#include <string>

namespace platform::tapi {

struct CallRecord {
    HLINE line = 0;
    DWORD call_id = 0;
    DWORD origin = 0;
    DWORD caller_flags = LINECALLPARTYID_UNAVAIL;
    DWORD states = 0;
    std::u16string number;
};

// LINEERR_STRUCTURETOOSMALL when the buffer does not hold the fixed part.
LONG fill_dev_caps(LINEDEVCAPS& caps, DWORD device_id);
LONG fill_call_info(LINECALLINFO& info, const CallRecord& call);

} // namespace platform::tapi
