/*
 * Builds the whole line first and writes it under one shared lock, so lines from several threads
 * do not mix.
 */
#include "problem_log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

void log_problem(std::string_view area, std::string_view text) {
    static std::mutex lock;
    std::string line = "platform: ";
    line.append(area).append(": ").append(text).append("\n");
    std::lock_guard<std::mutex> guard(lock);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace platform
