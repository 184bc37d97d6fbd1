/*
 * Trains words from short takes, listens for them in a long recording and prints what was heard,
 * and separately scores detections against labelled positions. run_stream() reads and trains
 * everything before it calls listen(), so a bad input ends the run with exit code 1 before any
 * listening. Positions are counted in samples from the start of the stream throughout.
 */
#include "bench/recognition/streams.h"

#include "bench/recognition/commands.h"
#include "bench/recognition/report.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace recognition_bench {

// Each detection claims the first label not yet heard whose window contains it. A word said from
// 1,000 to 12,000 can be claimed from 1,001 to 40,660, since kLatestReport is 28,660. Detections
// at 13,230 and 17,640 therefore give one hit and one false alarm, if no other label's window
// covers the second.
StreamScore score_detections(const std::vector<Detection>& detections,
                             const std::vector<Label>& labels, double seconds) {
    StreamScore score;
    score.said = static_cast<int>(labels.size());
    score.seconds = seconds;
    // One flag per label, so that a repeated report of the same word can't count as a second hit.
    std::vector<bool> heard(labels.size(), false);
    for (const Detection& d : detections) {
        bool matched = false;
        for (size_t i = 0; i < labels.size() && !matched; ++i)
            if (!heard[i] && d.position > labels[i].begin &&
                d.position <= labels[i].end + kLatestReport) {
                heard[i] = true;
                matched = true;
            }
        if (matched)
            ++score.detected;
        else
            ++score.false_alarms;
    }
    return score;
}

// The first bad line stops the reading, and `out` then still holds the labels before it. If the
// file can't be opened, `out` is left as it was.
bool read_labels(const std::filesystem::path& path, std::vector<Label>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    out.clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        Label label{};
        std::string rest;
        // Reading `rest` succeeds only if a third field follows, which makes the line bad. A blank
        // line is bad too, while a label with equal begin and end passes.
        if (!(fields >> label.begin >> label.end) || (fields >> rest) || label.begin < 0 ||
            label.end < label.begin) {
            error = path.string() + ":" + std::to_string(number) + ": not \"<begin> <end>\"";
            return false;
        }
        out.push_back(label);
    }
    return true;
}

int run_stream(std::ostream& out, const std::filesystem::path& training,
               const std::vector<std::filesystem::path>& others,
               const std::filesystem::path& stream_path, double sensitivity) {
    Recording take;
    Recording stream;
    std::string error;
    if (!read_wave(training, take, error)) {
        std::cerr << training.string() << ": " << error << "\n";
        return 1;
    }
    if (!read_wave(stream_path, stream, error)) {
        std::cerr << stream_path.string() << ": " << error << "\n";
        return 1;
    }
    // A null tag means training found no speech, so there is nothing to listen for.
    const voice::VoiceTag magic = train(take);
    if (magic.is_null()) {
        std::cerr << training.string() << ": no speech found in the training take\n";
        return 1;
    }
    out << "Stream: " << stream_path.string() << ", " << fixed(stream.seconds(), 2) << " s ("
        << stream.samples() << " samples); magic word trained from " << training.string()
        << " (first 2.2 s, first 200 ms dropped, value 0.2)\n";
    // The order fixes the word numbers in the output: the magic word is 0 and the --also words
    // follow from 1 in the order given.
    std::vector<voice::VoiceTag> tags{magic};
    for (const std::filesystem::path& other : others) {
        Recording word;
        if (!read_wave(other, word, error)) {
            std::cerr << other.string() << ": " << error << "\n";
            return 1;
        }
        tags.push_back(train(word));
        if (tags.back().is_null()) {
            std::cerr << other.string() << ": no speech found in the training take\n";
            return 1;
        }
        out << "Also listening for the word trained from " << other.string() << "\n";
    }
    out << "Listening with sensitivity " << fixed(sensitivity, 2)
        << ": 200 ms buffers, the engine polled after each\n";
    const ListeningRun run = listen(tags, sensitivity, stream);
    for (const Detection& d : run.detections)
        out << "  detection of word " << d.index << " at sample " << d.position << " ("
            << fixed(d.position / 22050.0, 2) << " s)\n";
    out << run.detections.size() << " detections; the gate let "
        << percent(run.scored_buffers, run.buffers)
        << " of the buffers through; CPU time per second of audio: "
        << milliseconds(run.cpu_seconds, run.audio_seconds) << " (" << tags.size()
        << (tags.size() == 1 ? " template)\n" : " templates)\n");
    return 0;
}

} // namespace recognition_bench
