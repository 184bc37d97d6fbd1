#pragma once
// The corpus that scripts/make_corpus.sh makes: per speaker a folder of command takes and a
// stream of running speech with the magic word in it.
#include <filesystem>
#include <ostream>

namespace recognition_bench {

// Phrases per speaker left untrained, to measure how often untrained words are accepted.
inline constexpr int kGeneratedHoldOut = 10;

// Measures a generated corpus and prints every figure; the exit code of the program.
int run_generated(std::ostream& out, const std::filesystem::path& corpus);

// Runs the script into `corpus`; false (with its message on standard error) when it failed.
bool make_corpus(const std::filesystem::path& script, const std::filesystem::path& corpus);

} // namespace recognition_bench
