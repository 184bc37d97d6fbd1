/*
 * Reads a folder of named takes, trains commands from it and tallies how recognition treats the
 * test takes. Loading groups the files by the text before the first dot and sorts them, so that
 * the later steps meet phrases and takes in a fixed order. Measuring picks the phrases to hold
 * out, trains the others, then runs the test takes through one recogniser and files the outcomes
 * under trained or untrained. Figures stay plain counts and sums, which can be added across
 * folders; ratios are worked out only in printing.
 */
#include "bench/recognition/folder_corpus.h"

#include "bench/recognition/report.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace recognition_bench {

namespace {

bool has_wave_extension(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    // std::tolower needs a value in the range of unsigned char; a plain char from a non-ASCII name
    // could be negative.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav";
}

// "fast" of "call_home.fast.wav".
std::string take_kind(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // Cuts at the first dot, as load_folder does, whose check has made sure that there is a dot
    // with a kind after it. In the example the dot is at 9 and the length is 18, which leaves 18 -
    // 4 - 10 = 4 characters.
    const size_t dot = name.find('.');
    return name.substr(dot + 1, name.size() - 4 - (dot + 1));
}

} // namespace

bool load_folder(const std::filesystem::path& folder, FolderCorpus& out, std::string& error) {
    out = FolderCorpus();
    out.folder = folder;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    // Ordered by name, because a directory lists its entries in no set order and the held-out
    // phrases are chosen by position.
    std::map<std::string, FolderCorpus::Phrase> phrases;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || !has_wave_extension(name))
            continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const size_t dot = stem.find('.');
        // The first dot ends the phrase: "call.fast.2.wav" is the take "fast.2" of "call". Names
        // such as "call.wav", ".fast.wav" and "call..wav" lack one of the two parts and are
        // skipped.
        if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size()) {
            out.skipped.push_back(name + ": not named <phrase>.<take>.wav");
            continue;
        }
        FolderCorpus::Phrase& phrase = phrases[stem.substr(0, dot)];
        phrase.name = stem.substr(0, dot);
        // Unlike the extension, this is compared with its case: "call.Train.wav" is a test take.
        if (stem.substr(dot + 1) == "train")
            phrase.training = entry.path();
        else
            phrase.takes.push_back(entry.path());
    }
    for (auto& [name, phrase] : phrases) {
        std::sort(phrase.takes.begin(), phrase.takes.end());
        out.phrases.push_back(std::move(phrase));
    }
    return true;
}

CommandFigures& CommandFigures::operator+=(const CommandFigures& o) {
    trained += o.trained;
    held_out += o.held_out;
    failed_training += o.failed_training;
    trained_takes += o.trained_takes;
    correct += o.correct;
    rejected += o.rejected;
    untrained_takes += o.untrained_takes;
    accepted += o.accepted;
    unreadable += o.unreadable;
    cost += o.cost;
    // A kind that only the other figures hold starts here from zero.
    for (const auto& [kind, t] : o.by_take) {
        TakeTally& mine = by_take[kind];
        mine.trained += t.trained;
        mine.correct += t.correct;
        mine.untrained += t.untrained;
        mine.accepted += t.accepted;
    }
    notes.insert(notes.end(), o.notes.begin(), o.notes.end());
    return *this;
}

// Expects fresh figures: the tallies are added to what is there, but `trained` is overwritten.
// Totals over several folders are made with operator+=.
bool measure_commands(const FolderCorpus& corpus, int hold_out, CommandFigures& figures,
                      std::string& error, std::vector<Command>* trained_commands) {
    std::vector<size_t> with_training;
    for (size_t i = 0; i < corpus.phrases.size(); ++i)
        if (!corpus.phrases[i].training.empty())
            with_training.push_back(i);
    const int available = static_cast<int>(with_training.size());
    // At least one phrase must be left to train, so a folder without training takes is refused
    // even when nothing is to be held out.
    if (hold_out < 0 || hold_out >= available) {
        error = "cannot hold out " + std::to_string(hold_out) + " of the " +
                std::to_string(available) + " phrases with a training take in " +
                corpus.folder.string();
        return false;
    }
    std::set<size_t> held;
    // Takes the middle of each of `hold_out` equal slices: 2 of 10 gives 1 * 10 / 4 = 2 and 3 * 10
    // / 4 = 7. As `hold_out` is below `available`, a slice is longer than 1 and no position comes
    // up twice.
    for (int i = 0; i < hold_out; ++i)
        held.insert(with_training[static_cast<size_t>((2 * i + 1) * available / (2 * hold_out))]);

    std::vector<Command> commands;
    // Phrases that are skipped leave no gap in the command list, so the two indexes drift apart. A
    // phrase that gave no command keeps -1.
    std::vector<int> command_of(corpus.phrases.size(), -1); // phrase -> command
    for (size_t i : with_training) {
        if (held.count(i)) {
            ++figures.held_out;
            continue;
        }
        const FolderCorpus::Phrase& phrase = corpus.phrases[i];
        Recording take;
        std::string why;
        if (!read_wave(phrase.training, take, why)) {
            figures.notes.push_back(phrase.training.string() + ": " + why);
            ++figures.unreadable;
            continue;
        }
        voice::VoiceTag tag = train(take);
        if (tag.is_null()) {
            figures.notes.push_back(phrase.training.string() + ": no speech found, not trained");
            ++figures.failed_training;
            continue;
        }
        // Must come before the push: the size is still the index the new command will get.
        command_of[i] = static_cast<int>(commands.size());
        commands.push_back({phrase.name, tag});
    }
    figures.trained = static_cast<int>(commands.size());

    // Keeps a reference to the list, so the list must not be changed or moved from until the last
    // take is recognised.
    Recogniser recogniser(commands);
    for (size_t i = 0; i < corpus.phrases.size(); ++i) {
        const FolderCorpus::Phrase& phrase = corpus.phrases[i];
        // Takes of a phrase whose training failed measure nothing the user would see.
        const bool untrained = command_of[i] < 0;
        if (untrained && !phrase.training.empty() && !held.count(i))
            continue;
        for (const auto& path : phrase.takes) {
            Recording take;
            std::string why;
            if (!read_wave(path, take, why)) {
                figures.notes.push_back(path.string() + ": " + why);
                ++figures.unreadable;
                continue;
            }
            const Recognition r = recogniser.recognise(take);
            TakeTally& tally = figures.by_take[take_kind(path)];
            if (untrained) {
                ++figures.untrained_takes;
                ++tally.untrained;
                // No command is right for an untrained word, so whichever one wins is a false
                // acceptance.
                if (r.winner >= 0) {
                    ++figures.accepted;
                    ++tally.accepted;
                }
            } else {
                ++figures.trained_takes;
                ++tally.trained;
                // A take won by a different command raises neither count here;
                // print_command_figures finds those by subtraction.
                if (r.winner == command_of[i]) {
                    ++figures.correct;
                    ++tally.correct;
                } else if (r.winner < 0) {
                    ++figures.rejected;
                }
            }
        }
    }
    figures.cost += recogniser.cost();
    if (trained_commands)
        *trained_commands = std::move(commands);
    return true;
}

void print_command_figures(std::ostream& out, const CommandFigures& f, bool by_take) {
    // 20 takes with 17 correct and 2 rejected leave 1 that went to another command.
    const int wrong = f.trained_takes - f.correct - f.rejected;
    out << "  top-1 accuracy: " << percent(f.correct, f.trained_takes) << " (" << f.correct
        << " of " << f.trained_takes << " takes of trained commands); rejected "
        << percent(f.rejected, f.trained_takes) << ", another command "
        << percent(wrong, f.trained_takes) << "\n";
    out << "  untrained words accepted as some command: " << percent(f.accepted, f.untrained_takes)
        << " (" << f.accepted << " of " << f.untrained_takes << " takes)\n";
    // The two costs have different divisors, since features are computed once for a take but
    // scoring is repeated for each command: a 2 s take against 10 commands counts as 2 s for
    // features and 20 s for scoring.
    out << "  recognition CPU time per second of utterance audio: features "
        << milliseconds(f.cost.features, f.cost.audio_seconds) << ", scoring "
        << milliseconds(f.cost.scoring, f.cost.command_seconds) << " per command\n";
    if (by_take && f.by_take.size() > 1) {
        out << "  by take: top-1 accuracy; untrained words accepted\n";
        for (const auto& [kind, t] : f.by_take)
            out << "    " << kind << ": " << percent(t.correct, t.trained) << " of " << t.trained
                << "; " << percent(t.accepted, t.untrained) << " of " << t.untrained << "\n";
    }
}

} // namespace recognition_bench
