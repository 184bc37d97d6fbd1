/*
 * Binds entry points of one library at run time, so the program does not need them in order to
 * start. The bound pointers are valid only while library_ keeps the library loaded, and a name
 * that is not found leaves its pointer null without stopping the others.
 */
#include "foundation/conn_mgr_library.h"

#include "foundation/log.h"

namespace os {
namespace {

template <class F>
F bind(HMODULE module, const char16_t* name, const char* log_name) {
    // Through the generic function pointer type, which converts to any other quietly.
    auto function =
        reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddressW(module, name)));
    if (function)
        log_stream() << log_name << " found\n";
    return function;
}

} // namespace

bool ConnMgrLibrary::load() {
    log_stream() << "Examining cellcore.dll\n";
    if (!library_.load(u"cellcore.dll"))
        return false;
    const HMODULE module = library_.handle();
    establish = bind<PFN_ConnMgrEstablishConnection>(module, u"ConnMgrEstablishConnection",
                                                     "ConnMgrEstablishConnection");
    status = bind<PFN_ConnMgrConnectionStatus>(module, u"ConnMgrConnectionStatus",
                                               "ConnMgrConnectionStatus");
    release = bind<PFN_ConnMgrReleaseConnection>(module, u"ConnMgrReleaseConnection",
                                                 "ConnMgrReleaseConnection");
    // Only establish decides the result; status and release may be null even on true, so test them
    // before a call.
    return present();
}

} // namespace os
