// Preloaded into a device by a test: poll fails with ENOMEM, once, whenever the file named by
// TALKMESH_TEST_FAIL_POLL appears (the shim removes it), as a short-lived failure would.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const Poll real = reinterpret_cast<Poll>(::dlsym(RTLD_NEXT, "poll"));
    static const char* trigger = std::getenv("TALKMESH_TEST_FAIL_POLL");
    if (trigger && ::unlink(trigger) == 0) {
        errno = ENOMEM;
        return -1;
    }
    return real(fds, count, timeout);
}
