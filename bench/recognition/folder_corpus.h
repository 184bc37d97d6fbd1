#pragma once
// A corpus of command phrases in one folder: "<phrase>.train.wav" is a phrase's one training
// take, "<phrase>.<anything else>.wav" its test takes. Phrases are trained as commands, except
// those held out, whose takes (like those of phrases without a training take) are untrained
// words that should be rejected.
#include "bench/recognition/commands.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace recognition_bench {

struct FolderCorpus {
    struct Phrase {
        std::string name;
        std::filesystem::path training; // empty when the phrase has none
        std::vector<std::filesystem::path> takes;
    };
    std::filesystem::path folder;
    std::vector<Phrase> phrases;      // in name order
    std::vector<std::string> skipped; // files not used, with the reason
};

// False with a reason when the folder cannot be listed.
bool load_folder(const std::filesystem::path& folder, FolderCorpus& out, std::string& error);

// What happened to the takes of one kind (the <anything> of their names).
struct TakeTally {
    int trained = 0;
    int correct = 0;
    int untrained = 0;
    int accepted = 0;
};

struct CommandFigures {
    int trained = 0;         // commands trained
    int held_out = 0;        // phrases with a training take left untrained
    int failed_training = 0; // training takes in which no speech was found
    int trained_takes = 0;
    int correct = 0;
    int rejected = 0; // no command scored above 0
    int untrained_takes = 0;
    int accepted = 0; // untrained takes that some command accepted
    int unreadable = 0;
    RecognitionCost cost;
    std::map<std::string, TakeTally> by_take;
    std::vector<std::string> notes;

    CommandFigures& operator+=(const CommandFigures& other);
};

// Trains every phrase with a training take except `hold_out` of them, spread evenly over the
// name order, and recognises every test take. The trained commands go to `commands` when given.
// False with a reason when `hold_out` leaves no phrase to train.
bool measure_commands(const FolderCorpus& corpus, int hold_out, CommandFigures& figures,
                      std::string& error, std::vector<Command>* commands = nullptr);

// With `by_take`, also the figures of each kind of take.
void print_command_figures(std::ostream& out, const CommandFigures& figures, bool by_take = true);

} // namespace recognition_bench
