/*
 * Prints both views by explicit length, since a string_view need not end in a zero.
 */
#include "dialog_log.h"

#include <cstdio>

namespace platform::dialog {

void log_refusal(std::string_view call, std::string_view reason) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(call.size()), call.data(), int(reason.size()),
                 reason.data());
    std::fflush(stderr);
}

} // namespace platform::dialog
