/*
 * Prepares a set of voice commands for the program: it writes numbered shortcuts to the Start
 * Menu, then trains the magic word and one command per shortcut through a Document in this
 * process. The synthesized speech goes straight into the record buffer, without the microphone,
 * and is kept in the set so that callers can play the same audio later. The result is whole or
 * empty, and callers test for an empty command list.
 */
#include "bench/system/trained_set.h"

#include "tests/voice/spoken_words.h"

#include "app/document/document.h"

#include "foundation/active.h"

#include "platform/com_ptr.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace system_bench {

namespace {

// Has to agree with the 2.2 passed to set_length in record(): 2.2 s at 22050 Hz is 48510 samples.
constexpr int kUtteranceSamples = 48510; // 2.2 s
constexpr int kLeadInSamples = 4410;     // the tap that begins a recording

// The position ties a word to its shortcut: "games", at index 12, is trained for App12. The
// array's size also caps the number of commands.
constexpr std::array<const char*, 50> kWords = {
    "calendar",      "telephone",   "calculator",  "notepad",     "weather",     "music player",
    "camera",        "messages",    "contacts",    "settings",    "alarm clock", "browser",
    "games",         "pictures",    "videos",      "radio",       "voice notes", "tasks",
    "file explorer", "email",       "bluetooth",   "wireless",    "battery",     "brightness",
    "volume up",     "volume down", "flashlight",  "compass",     "maps",        "news",
    "stock market",  "dictionary",  "translator",  "timer",       "stopwatch",   "world clock",
    "sports scores", "podcasts",    "audio books", "solitaire",   "chess",       "sudoku",
    "bookmarks",     "downloads",   "recycle bin", "help center", "backup",      "printer",
    "keyboard",      "search"};

// Widens char by char, which is right for ASCII only.
std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Two digits, so index 7 gives "App07"; it holds for 0 to 99.
std::string program_name(int index) {
    return std::string("App") + char('0' + index / 10) + char('0' + index % 10);
}

// The utterance as the recorder hands it over: the lead-in, a pause, the word.
void record(Document& document, const std::vector<std::uint8_t>& word) {
    // The word begins at sample 8820, 0.4 s in, which leaves 39690 samples (1.8 s) for it.
    const std::vector<std::uint8_t> audio =
        voice_test::in_window(word, kLeadInSamples + 4410, kUtteranceSamples);
    document.record_buffer.set_length(2.2);
    document.record_buffer.on_data(
        voice::PcmBuffer(liba::ByteBuffer(int(audio.size()), audio.data()), voice::kVoiceFormat));
}

bool train_all(const test_support::TempDeviceRoot& root, int count, TrainedSet& set) {
    // Declared before the document, so it exists for the document's whole life.
    os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
    Document document;
    set.magic_word = spoken(root, "computer");
    record(document, set.magic_word);
    Command magic(TYPE_MAGIC, u"word", u"magic commands/word", 0);
    if (!document.train(magic)) {
        std::cerr << "the magic word was not trained\n";
        return false;
    }
    document.selected_type = TYPE_APPLICATION;
    document.build_available();
    for (int i = 0; i < count; ++i) {
        const std::u16string name = wide(program_name(i));
        Command command;
        // If nothing matches, `command` keeps its default name and the check below reports it.
        for (const Command& c : document.available)
            if (c.name == name)
                command = c;
        if (command.name != name) {
            std::cerr << program_name(i) << " is not offered\n";
            return false;
        }
        // "App07" becomes "app07", the argument in the shortcut's target, which
        // command_to_execution compares with the line of the program that ran.
        TrainedCommand trained{kWords[std::size_t(i)], "app" + program_name(i).substr(3),
                               spoken(root, kWords[std::size_t(i)])};
        record(document, trained.spoken);
        if (!document.train(command)) {
            std::cerr << "\"" << trained.words << "\" was not trained\n";
            return false;
        }
        set.commands.push_back(std::move(trained));
    }
    document.stop_sound();
    document.user_wants_magic = true;
    document.wait_confirmation = false;
    // Reached only when every training succeeded; a failure above returns without saving.
    document.save_settings();
    return true;
}

} // namespace

std::vector<std::uint8_t> spoken(const test_support::TempDeviceRoot& root,
                                 const std::string& text) {
    // One voice, pitch and speed for the magic word and all commands.
    return voice_test::speak(root, text, "-v en-us -p 50 -s 165");
}

TrainedSet train_commands(const test_support::TempDeviceRoot& root, int count) {
    count = std::min(count, int(kWords.size()));
    const std::filesystem::path menu = root.host_path("\\Windows\\Start Menu\\Programs");
    std::filesystem::create_directories(menu);
    // The shortcuts must exist before train_all, which looks for a command named after each.
    for (int i = 0; i < count; ++i) {
        // The length counts the whole target, or the launcher cuts the program's number short.
        const std::string target = "\\Windows\\ctlpnl.exe app" + program_name(i).substr(3);
        // The file reads length, "#", target: for App07, "25#\Windows\ctlpnl.exe app07".
        std::ofstream(menu / (program_name(i) + ".lnk"), std::ios::binary)
            << target.size() << "#" << target;
    }
    TrainedSet set;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return set;
    // The document and scheduler are locals of train_all, so they are gone before CoUninitialize.
    const bool trained = train_all(root, count, set);
    CoUninitialize();
    if (!trained)
        set = TrainedSet();
    return set;
}

} // namespace system_bench
