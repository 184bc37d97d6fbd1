// The recognition benchmark: what a user of the voice commands would notice, measured through the
// system's own training, recognition and listening code on speech nothing was tuned on.
#include "bench/recognition/folder_corpus.h"
#include "bench/recognition/generated.h"
#include "bench/recognition/streams.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace recognition_bench;

// Goes to standard output when help is asked for, and to standard error after a mistake.
const char* const kUsage =
    "usage:\n"
    "  talkmesh-recognition-bench [generate [DIR]]\n"
    "      make a corpus with scripts/make_corpus.sh (in DIR, kept; else in a temporary folder)\n"
    "      and print every figure\n"
    "  talkmesh-recognition-bench generated DIR\n"
    "      measure a corpus made earlier by scripts/make_corpus.sh\n"
    "  talkmesh-recognition-bench folder DIR [--hold-out N]\n"
    "      measure a folder of 22,050 Hz mono 16-bit WAV files: <phrase>.train.wav (one training\n"
    "      take per phrase, a 2.2 s recording) and <phrase>.<anything>.wav (test takes); N "
    "phrases\n"
    "      with a training take are left untrained (default 0)\n"
    "  talkmesh-recognition-bench stream TRAIN.wav LONG.wav [--sensitivity S] [--also W.wav]...\n"
    "      listen for the word of TRAIN.wav in LONG.wav as the application does (S: 1.0, the\n"
    "      default, or 0.5 for the stricter setting) and print each detection; each --also\n"
    "      adds the word of W.wav to the words listened for\n";

// Returns 2 so that callers can return its result directly; 1 is left for runs that started
// properly and then failed.
int usage_error(const std::string& message) {
    std::cerr << "talkmesh-recognition-bench: " << message << "\n" << kUsage;
    return 2;
}

// std::stod stops at the first character it can't use and also takes "inf" and "nan", hence the
// two checks: "0.5x" fails on its length, "inf" on isfinite. Text without a number, or with one
// out of range, throws and gives false. `out` may already be overwritten when the result is false,
// so callers must not use it then.
bool parse_number(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// Logging reads its switch from the registry in the device root: a root of the benchmark's own
// keeps it away from the user's.
class PrivateDeviceRoot {
public:
    // The folder must exist and the variables must be set before any code that looks up the device
    // root runs, so main() creates this object ahead of every mode. The final 1 makes setenv
    // replace a value inherited from the user's environment.
    PrivateDeviceRoot() : path_(unique_folder("talkmesh-recognition-root")) {
        fs::create_directories(path_);
        setenv("TALKMESH_DEVICE", path_.c_str(), 1);
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor; the
    // folder then simply stays behind.
    ~PrivateDeviceRoot() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

    // Only makes up a name and creates nothing. The random number and the clock remainder together
    // keep runs started at the same time apart. It is static because generate() names its
    // temporary corpus the same way.
    static fs::path unique_folder(const std::string& prefix) {
        std::random_device random;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return fs::temp_directory_path() /
               (prefix + "-" + std::to_string(random()) + "-" + std::to_string(now % 1000000));
    }

private:
    fs::path path_;
};

// With a folder argument the corpus is kept for later "generated" runs; without one it lives in a
// temporary folder that is deleted again here.
int generate(const std::vector<std::string>& args) {
    if (args.size() > 1)
        return usage_error("generate takes at most one folder");
    const bool keep = args.size() == 1;
    const fs::path corpus =
        keep ? fs::path(args[0]) : PrivateDeviceRoot::unique_folder("talkmesh-recognition-corpus");
    // An existing but empty folder is accepted. The check comes before the script runs, so a
    // folder with files in it is refused untouched.
    if (keep && fs::exists(corpus) && !fs::is_empty(corpus))
        return usage_error(corpus.string() + " exists and is not empty");
    // Stays 1 when the script fails, since run_generated() is then skipped.
    int result = 1;
    if (make_corpus(TALKMESH_MAKE_CORPUS, corpus))
        result = run_generated(std::cout, corpus);
    // Reached after failure as well as success, so a half-made temporary corpus is removed too.
    if (!keep) {
        std::error_code ec;
        fs::remove_all(corpus, ec);
    }
    return result;
}

int folder(const std::vector<std::string>& args) {
    if (args.empty())
        return usage_error("folder needs a folder");
    int hold_out = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        double n = 0;
        // The value must be a whole number from 0 to 999,999; the upper bound keeps the cast to
        // int in range. "--hold-out 2.5", or "--hold-out" as the last argument, falls through to
        // the usage error.
        if (args[i] == "--hold-out" && i + 1 < args.size() && parse_number(args[i + 1], n) &&
            n >= 0 && n == std::floor(n) && n < 1e6) {
            hold_out = static_cast<int>(n);
            ++i;
        } else {
            return usage_error("unexpected argument " + args[i]);
        }
    }
    FolderCorpus corpus;
    CommandFigures figures;
    std::string error;
    // The short circuit matters: measuring starts only on a corpus that loaded, and `error` holds
    // the message of whichever step failed.
    if (!load_folder(args[0], corpus, error) ||
        !measure_commands(corpus, hold_out, figures, error)) {
        std::cerr << "talkmesh-recognition-bench: " << error << "\n";
        return 1;
    }
    std::cout << "Corpus: folder " << corpus.folder.string() << ", " << corpus.phrases.size()
              << " phrases: " << figures.trained << " trained from one take each, "
              << figures.held_out << " held out as untrained, " << figures.failed_training
              << " whose training take held no speech\n";
    for (const std::string& why : corpus.skipped)
        std::cout << "  skipped " << why << "\n";
    for (const std::string& note : figures.notes)
        std::cout << "  note: " << note << "\n";
    print_command_figures(std::cout, figures);
    return 0;
}

// The two files come first and in fixed order; options are read from the third argument on and may
// be mixed, with --also repeated as needed.
int stream(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return usage_error("stream needs a training take and a long recording");
    double sensitivity = 1.0;
    std::vector<std::filesystem::path> others;
    for (size_t i = 2; i < args.size(); ++i) {
        // parse_number() writes into `sensitivity` even when the range test then fails, but that
        // path ends in the usage error, so a value such as 1.5 never reaches run_stream().
        if (args[i] == "--sensitivity" && i + 1 < args.size() &&
            parse_number(args[i + 1], sensitivity) && sensitivity > 0 && sensitivity <= 1) {
            ++i;
        } else if (args[i] == "--also" && i + 1 < args.size()) {
            others.emplace_back(args[++i]);
        } else {
            return usage_error("unexpected argument " + args[i] +
                               " (the sensitivity is a number above 0, at most 1)");
        }
    }
    return run_stream(std::cout, args[0], others, args[1], sensitivity);
}

} // namespace

// Started without arguments, the program behaves as "generate" without a folder. The mode is taken
// off `args`, so each mode function sees its own arguments from index 0.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string mode = args.empty() ? "generate" : args[0];
    if (!args.empty())
        args.erase(args.begin());
    // Answered before the private root is made, so asking for help creates no folder.
    if (mode == "-h" || mode == "--help") {
        std::cout << kUsage;
        return 0;
    }
    // Must outlive the chosen mode: the folder is removed only when main() returns, after the mode
    // has produced its exit code.
    PrivateDeviceRoot root;
    if (mode == "generate")
        return generate(args);
    if (mode == "generated")
        return args.size() == 1 ? run_generated(std::cout, args[0])
                                : usage_error("generated needs one folder");
    if (mode == "folder")
        return folder(args);
    if (mode == "stream")
        return stream(args);
    return usage_error("unknown mode " + mode);
}
