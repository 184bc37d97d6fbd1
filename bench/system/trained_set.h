#pragma once
// Fifty programs of the Start menu and a magic word, trained the way the commands page trains
// them: the Document makes each voice from a recorded utterance and stores its files and
// commands.xml in the program's folder. The utterances are synthesised words placed straight in
// the Document's record buffer.
#include "tests/support/temp_device_root.h"

#include <cstdint>
#include <string>
#include <vector>

namespace system_bench {

struct TrainedCommand {
    std::string words;
    std::string line; // the command line its program is started with
    std::vector<std::uint8_t> spoken;
};

struct TrainedSet {
    std::vector<std::uint8_t> magic_word;
    std::vector<TrainedCommand> commands;
};

// Plants `count` Start-menu programs (at most 50) and trains them with the magic word; the
// settings switch listening on. An empty set when something failed (a message says what).
TrainedSet train_commands(const test_support::TempDeviceRoot& root, int count);

// The synthesiser's samples of `text` in the voice every word of the benchmark is said with.
std::vector<std::uint8_t> spoken(const test_support::TempDeviceRoot& root, const std::string& text);

} // namespace system_bench
