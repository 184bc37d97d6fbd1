/*
 * Creates an object by looking its class identifier up in a fixed table and calling the factory
 * found there. The calling thread must have initialised COM first, and the factory decides whether
 * the requested interface exists.
 */
#include "platform/com.h"
#include "platform/contacts.h"
#include "platform/msxml.h"

#include "class_factories.h"
#include "com_state.h"

namespace {

struct ClassEntry {
    CLSID clsid;
    platform::com::ClassFactory create;
};

// The classes the platform provides in process; a new class is one more line.
constexpr ClassEntry kClasses[] = {
    {CLSID_DOMDocument, &platform::com::create_xml_document},
    {CLSID_Application, &platform::com::create_contacts_application},
};

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!platform::com::thread_initialized())
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // One of the two in-process bits is enough; a context that asks only for other servers finds
    // no class.
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    for (const ClassEntry& entry : kClasses)
        if (IsEqualCLSID(entry.clsid, clsid))
            return entry.create(iid, object);
    return REGDB_E_CLASSNOTREG;
}
