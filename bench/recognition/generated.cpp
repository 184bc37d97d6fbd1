/*
 * Makes a corpus of speakers by running a script, and measures commands and listening for the
 * magic word on one speaker after another. A speaker's command folder is measured first, because
 * the commands trained there also serve as the extra templates of the listening run. The speaker's
 * figures are printed and added to totals, which are reported at the end. A command folder that
 * cannot be measured ends the run, while a stream that cannot be measured is only left out of the
 * listening totals.
 */
#include "bench/recognition/generated.h"

#include "bench/recognition/folder_corpus.h"
#include "bench/recognition/report.h"
#include "bench/recognition/streams.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace recognition_bench {

namespace {

// Extra templates listened for, to cost one more template.
constexpr int kExtraTemplates = 3;

// Sums over the speakers whose stream could be measured. CPU time, audio and buffers come from the
// pass at sensitivity 1.0 alone, so that a stream's audio is not counted twice.
struct Listening {
    StreamScore at[2]; // sensitivity 1.0, 0.5
    double one_template_cpu = 0;
    double extra_templates_cpu = 0; // of kExtraTemplates more
    double audio_seconds = 0;
    int64_t buffers = 0;
    int64_t scored_buffers = 0;
};

constexpr double kSensitivities[2] = {1.0, 0.5};

std::string quoted_for_shell(const std::string& text) {
    std::string out = "'";
    // Inside single quotes the shell takes everything literally but the quote itself, which has to
    // be written by closing, escaping and reopening: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void print_stream_line(std::ostream& out, const char* label, const StreamScore& s) {
    // Without any audio this is 0, and a dash is printed instead of dividing by it. 3 false alarms
    // in 30 min make 6 per hour.
    const double hours = s.seconds / 3600.0;
    out << "  " << label << ": detected " << percent(s.detected, s.said) << " (" << s.detected
        << " of " << s.said << "), false alarms " << s.false_alarms << " in "
        << fixed(s.seconds / 60.0, 1)
        << " min = " << (hours > 0 ? fixed(s.false_alarms / hours, 1) : std::string("-"))
        << " per hour\n";
}

// False, with the reason printed, when an input cannot be read or holds no speech; `total` is then
// untouched, as nothing is added before these checks are over.
bool listen_to_speaker(std::ostream& out, const std::filesystem::path& dir,
                       const std::vector<Command>& commands, Listening& total) {
    Recording take;
    Recording stream;
    std::vector<Label> labels;
    std::string error;
    // Stops at the first input that fails, so the error printed is the one of that input.
    if (!read_wave(dir / "magic.train.wav", take, error) ||
        !read_wave(dir / "running.wav", stream, error) ||
        !read_labels(dir / "running.labels", labels, error)) {
        out << "  stream not measured: " << error << "\n";
        return false;
    }
    const voice::VoiceTag magic = train(take);
    if (magic.is_null()) {
        out << "  stream not measured: no speech in the magic word's training take\n";
        return false;
    }
    for (int s = 0; s < 2; ++s) {
        const ListeningRun run = listen({magic}, kSensitivities[s], stream);
        const StreamScore score = score_detections(run.detections, labels, stream.seconds());
        total.at[s] += score;
        print_stream_line(
            out, s == 0 ? "magic word, sensitivity 1.0" : "magic word, sensitivity 0.5", score);
        if (s == 0) {
            total.one_template_cpu += run.cpu_seconds;
            total.audio_seconds += run.audio_seconds;
            total.buffers += run.buffers;
            total.scored_buffers += run.scored_buffers;
            // The magic word stays in the list, so that this run differs from the one before only
            // by the added templates.
            std::vector<voice::VoiceTag> more{magic};
            for (int i = 0; i < kExtraTemplates && i < static_cast<int>(commands.size()); ++i)
                more.push_back(commands[static_cast<size_t>(i)].tag);
            // The report divides this sum by kExtraTemplates, so a run with fewer templates, from
            // a speaker with fewer than 3 trained commands, is not added. Subtracting the
            // one-template run leaves what the extra ones cost.
            if (more.size() == 1 + kExtraTemplates)
                total.extra_templates_cpu +=
                    listen(more, 1.0, stream).cpu_seconds - run.cpu_seconds;
        }
    }
    return true;
}

} // namespace

bool make_corpus(const std::filesystem::path& script, const std::filesystem::path& corpus) {
    std::cout << "Making the corpus with " << script.string() << " in " << corpus.string()
              << " ...\n"
              << std::flush;
    const std::string command =
        "bash " + quoted_for_shell(script.string()) + " " + quoted_for_shell(corpus.string());
    // Any status but 0 counts as failure, be it from the script or from a shell that could not be
    // started.
    if (std::system(command.c_str()) != 0) {
        std::cerr << "making the corpus failed: " << command << "\n";
        return false;
    }
    return true;
}

int run_generated(std::ostream& out, const std::filesystem::path& corpus) {
    std::ifstream description(corpus / "corpus.txt");
    if (!description) {
        std::cerr << corpus.string()
                  << " holds no corpus.txt: not made by scripts/make_corpus.sh\n";
        return 1;
    }
    out << description.rdbuf() << "\n";

    std::vector<std::filesystem::path> speakers;
    // With an error code a folder that cannot be listed does not throw: the loop has no entries,
    // and the code is looked at after it.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(corpus, ec))
        if (entry.is_directory() && std::filesystem::is_directory(entry.path() / "commands"))
            speakers.push_back(entry.path());
    // Directory order is not fixed; sorting keeps reports of the same corpus in the same order.
    std::sort(speakers.begin(), speakers.end());
    if (ec || speakers.empty()) {
        std::cerr << corpus.string() << " holds no speaker folders\n";
        return 1;
    }

    CommandFigures commands_total;
    Listening listening;
    int trained_per_speaker = 0;
    for (const auto& speaker : speakers) {
        out << "Speaker " << speaker.filename().string() << ":\n";
        FolderCorpus folder;
        CommandFigures figures;
        std::vector<Command> commands;
        std::string error;
        // Stops at the first of the two that fails, which has then set the error.
        if (!load_folder(speaker / "commands", folder, error) ||
            !measure_commands(folder, kGeneratedHoldOut, figures, error, &commands)) {
            std::cerr << error << "\n";
            return 1;
        }
        // Speakers can differ, since a training take without speech gives no command; the summary
        // therefore says "up to".
        trained_per_speaker = std::max(trained_per_speaker, figures.trained);
        out << "  commands: " << figures.trained << " trained, " << figures.held_out
            << " held out\n";
        print_command_figures(out, figures, false);
        commands_total += figures;
        // The result is not needed: the reason has been printed, and the speaker's command figures
        // count all the same.
        listen_to_speaker(out, speaker / "stream", commands, listening);
    }

    out << "\nAll speakers (" << speakers.size() << "), each with up to " << trained_per_speaker
        << " trained commands of one training take and " << kGeneratedHoldOut
        << " phrases held out as untrained words:\n";
    for (const std::string& note : commands_total.notes)
        out << "  note: " << note << "\n";
    // Here the figures are also split by kind of take, which the speakers' own reports leave out.
    print_command_figures(out, commands_total);
    print_stream_line(out, "magic word, sensitivity 1.0", listening.at[0]);
    print_stream_line(out, "magic word, sensitivity 0.5", listening.at[1]);
    out << "  listening CPU time per second of audio: "
        << milliseconds(listening.one_template_cpu, listening.audio_seconds)
        << " with one template (the gate let "
        << percent(listening.scored_buffers, listening.buffers) << " of the buffers through), "
        << milliseconds(listening.extra_templates_cpu / kExtraTemplates, listening.audio_seconds)
        << " more for each further template\n";
    return 0;
}

} // namespace recognition_bench
