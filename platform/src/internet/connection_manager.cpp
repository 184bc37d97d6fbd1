// The Connection Manager entries of "cellcore.dll". This machine's network is up at all times, so
// a connection is there at once; tests script waiting, losing and failing connections, and a
// library without the entries.
#include "../library/builtin_libraries.h"

#include "platform/connmgr.h"
#include "platform/connmgr_test_hooks.h"

#include <map>
#include <mutex>

namespace platform::internet {
namespace {

// Imitates a connection manager without touching the network: a handle is just a number in a
// table, and its reported status follows from the current script and how often it was polled. The
// three entry functions are registered by name during static initialisation and reach callers
// through the library table. They share this one state with the PlatformTest_ functions, and each
// access to its fields is made under its lock. A script applies to connections already open as
// well as to later ones.
struct ConnMgrState {
    std::mutex lock;
    PlatformTestConnMgr script = PLATFORMTEST_CONNMGR_CONNECTED;
    int polls_before_connected = 0;
    std::map<std::uintptr_t, int> connections; // handle value -> status polls so far
    std::uintptr_t next = 1;
    int status_polls = 0;
};

// Created on first use and never deleted, so a call made while the process shuts down still finds
// a valid lock and table.
ConnMgrState& state() {
    static ConnMgrState* s = new ConnMgrState;
    return *s;
}

constexpr HRESULT kOk = 0;
constexpr HRESULT kFail = HRESULT(0x80004005);
constexpr HRESULT kInvalidArg = HRESULT(0x80070057);

HRESULT establish_connection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection) {
    if (!info || !connection || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO))
        return kInvalidArg;
    ConnMgrState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.script == PLATFORMTEST_CONNMGR_FAILS)
        return kFail;
    // Counting starts at 1, so no connection gets a null handle, and a released value is not
    // handed out again.
    const std::uintptr_t value = s.next++;
    s.connections[value] = 0;
    *connection = reinterpret_cast<HANDLE>(value);
    return kOk;
}

HRESULT connection_status(HANDLE connection, DWORD* status) {
    if (!status)
        return kInvalidArg;
    ConnMgrState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.connections.find(reinterpret_cast<std::uintptr_t>(connection));
    if (it == s.connections.end())
        return kInvalidArg;
    // The count includes this poll. With polls_before_connected at 2, polls 1 and 2 report waiting
    // and poll 3 reports connected; at 0 the first poll already does. Each connection counts for
    // itself, while status_polls adds them all up. An unknown handle returns earlier and counts in
    // neither.
    const int polls = ++it->second;
    ++s.status_polls;
    switch (s.script) {
    case PLATFORMTEST_CONNMGR_DISCONNECTED:
        *status = CONNMGR_STATUS_DISCONNECTED;
        break;
    case PLATFORMTEST_CONNMGR_AFTER_POLLS:
        *status = polls > s.polls_before_connected ? CONNMGR_STATUS_CONNECTED
                                                   : CONNMGR_STATUS_WAITINGCONNECTION;
        break;
    // Also reached under the failing and missing scripts, for connections opened before the script
    // changed.
    default:
        *status = CONNMGR_STATUS_CONNECTED;
        break;
    }
    return kOk;
}

// The entry goes at once, whatever cache_seconds says, so releasing a handle twice gives
// kInvalidArg the second time.
HRESULT release_connection(HANDLE connection, LONG cache_seconds) {
    ConnMgrState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.connections.erase(reinterpret_cast<std::uintptr_t>(connection)) ? kOk : kInvalidArg;
}

struct Entry {
    const char* name;
    FARPROC function;
};

// Through the generic function pointer type, which converts to and from any other quietly.
template <class F>
FARPROC entry_point(F function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const Entry kEntries[] = {
    {"ConnMgrEstablishConnection", entry_point(&establish_connection)},
    {"ConnMgrConnectionStatus", entry_point(&connection_status)},
    {"ConnMgrReleaseConnection", entry_point(&release_connection)},
};

void register_entries(bool present) {
    for (const Entry& entry : kEntries)
        platform::library::register_builtin_export(u"cellcore.dll", entry.name,
                                                   present ? entry.function : nullptr);
}

// Runs the registration as the initialiser of a constant, before any test hook is called. It has
// to stay below kEntries: initialisation within a file goes from top to bottom, and the table must
// be filled first.
const bool registered = (register_entries(true), true);

} // namespace
} // namespace platform::internet

using namespace platform::internet;

// Changes only the script: open connections, their poll counts and the total carry over from
// earlier scripts. The lock is dropped before registering, so it is never held during a call into
// the library table. Any script other than the missing one puts the entries back.
void PlatformTest_ScriptConnectionManager(PlatformTestConnMgr script, int polls) {
    {
        ConnMgrState& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        s.script = script;
        s.polls_before_connected = polls;
    }
    register_entries(script != PLATFORMTEST_CONNMGR_MISSING);
}

int PlatformTest_OpenConnections() {
    ConnMgrState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return int(s.connections.size());
}

// A running total that nothing resets; compare the values before and after a step.
int PlatformTest_ConnectionStatusPolls() {
    ConnMgrState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.status_polls;
}
