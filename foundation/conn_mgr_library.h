#pragma once
// The Connection Manager of "cellcore.dll", bound by name. A device without the library or
// without ConnMgrEstablishConnection has no connection step.
#include "foundation/dynamic_library.h"

#include "platform/connmgr.h"

namespace os {

class ConnMgrLibrary {
public:
    // Loads the library and binds the three entries, logging what it finds.
    bool load();
    bool present() const { return establish != nullptr; }

    PFN_ConnMgrEstablishConnection establish = nullptr;
    PFN_ConnMgrConnectionStatus status = nullptr;
    PFN_ConnMgrReleaseConnection release = nullptr;

private:
    DynamicLibrary library_;
};

} // namespace os
