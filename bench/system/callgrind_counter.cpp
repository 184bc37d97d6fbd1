/*
 * Drives callgrind's command-line tools against a running program: the constructor zeroes the
 * counters, and read() requests a dump, finds its file and takes both figures from it. A failed
 * command is kept in error_, and from then on read() returns at once with both figures at -1.
 */
#include "bench/system/callgrind_counter.h"

#include "tests/device/device_harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace system_bench {
namespace {

// "1,234,567 ..." -> 1234567; -1 when the line holds no number.
double leading_count(const std::string& line) {
    // Commas are dropped and the first other character ends the number, so a percentage in
    // brackets after the count is not read.
    std::string digits;
    for (char c : line) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != ',' && c != ' ')
            break;
    }
    return digits.empty() ? -1 : std::atof(digits.c_str());
}

// The newest dump: the highest part number after `out_file`.
std::string newest_dump(const std::string& out_file) {
    const std::filesystem::path base(out_file);
    const std::string prefix = base.filename().string() + ".";
    std::string newest;
    long highest = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(base.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        // Compared as numbers, because as text part 9 would sort after part 10. A suffix that is
        // no number gives 0 and is never chosen.
        const long part = std::atol(name.c_str() + prefix.size());
        if (part > highest) {
            highest = part;
            newest = it->path().string();
        }
    }
    // Empty when no dump was found or the folder could not be read; read() treats that as a failed
    // dump.
    return newest;
}

} // namespace

CallgrindCounter::CallgrindCounter(int pid, std::string out_file)
    : pid_(pid), out_file_(std::move(out_file)) {
    const device_test::Finished zeroed =
        device_test::run({"/usr/bin/callgrind_control", "--zero", std::to_string(pid_)});
    if (zeroed.exit_code != 0)
        error_ = "callgrind_control --zero failed: " + zeroed.err;
}

CountedInstructions CallgrindCounter::read() {
    CountedInstructions counted;
    if (!ok())
        return counted;
    const device_test::Finished dumped =
        device_test::run({"/usr/bin/callgrind_control", "--dump", std::to_string(pid_)});
    const std::string dump = newest_dump(out_file_);
    if (dumped.exit_code != 0 || dump.empty()) {
        error_ = "callgrind_control --dump failed: " + dumped.err;
        return counted;
    }
    std::ifstream in(dump);
    // The total follows the eight characters of "summary:"; without such a line it stays -1.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0)
            counted.total = std::atof(line.c_str() + 8);
    // Inclusive counts add the functions the handler calls, and the threshold of 100 keeps it
    // listed even when its share is small.
    const device_test::Finished annotated = device_test::run(
        {"/usr/bin/callgrind_annotate", "--inclusive=yes", "--threshold=100", dump});
    std::istringstream lines(annotated.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("voice::AirEngine::on_data(") != std::string::npos) {
            counted.engine = leading_count(line);
            break;
        }
    return counted;
}

} // namespace system_bench
