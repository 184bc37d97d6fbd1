// The Document seen from other processes: the "running" marker, the settings mutex and the state
// published under it, and a save or a restore cut short by kill -9.
#include "app/document/backup.h"
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"
#include "tests/device/device_fixture.h"
#include "tests/voice/spoken_words.h"

#include "voice/wave_file_source.h"

#include "foundation/registry.h"

#include "platform/window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <regex>
#include <thread>

namespace {

using app_test::read_host_file;
using device_test::Child;

const char* app_helper() {
    return TALKMESH_TEST_APP_HELPER_BIN;
}

// The helper works in this program's folder.
void share_program_folder() {
    // The module path decides what %app_path% expands to. The child processes inherit the
    // variable, so they and this process look at the same commands folder and marker file.
    setenv("TALKMESH_MODULE_PATH", "\\Program Files\\app_tests\\app_tests.exe", 1);
}

// Adds the shared program folder to the device fixture. The module path is set before
// DeviceTest::SetUp, so whatever that starts already sees it; the folder is made afterwards, under
// the root the device uses.
class DocumentProcessDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        share_program_folder();
        // This process keeps its windows to itself, so the device's end does not end it.
        GetForegroundWindow();
        DeviceTest::SetUp();
        std::filesystem::create_directories(app_test::host(root_, u"%app_path%"));
    }
};

TEST_F(DocumentProcessDevice, TheMarkerShowsARunningProgramUntilItDies) {
    EXPECT_FALSE(main_program_running());
    Child holder({app_helper(), "hold-document"});
    // The helper prints this line once it is set up, so the check below does not race with its
    // start.
    ASSERT_EQ(holder.read_line(), "ready");
    EXPECT_TRUE(main_program_running());
    // SIGKILL lets no destructor run, so the marker can become free only because the system closes
    // the dead process's handles.
    holder.kill(SIGKILL);
    holder.wait();
    EXPECT_FALSE(main_program_running()) << "a killed program's marker is free again";
}

TEST_F(DocumentProcessDevice, PublishedStateIsReadUnderTheMutexByAnotherProgram) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
        Document document;
        // The two commands set the two flags separately: a magic command with a voice gives
        // MagicEnable=1, and a command of another type gives TagsExist=1.
        Command word(TYPE_MAGIC, u"Magic", u"magic commands/word", 0);
        word.voice = u"word";
        Command today(TYPE_APPLICATION, u"Today", u"system commands/today", 0);
        today.voice = u"today";
        document.commands = {word, today};

        // While another program holds the mutex, publishing waits; when that program dies, its
        // mutex passes on and the state is written.
        Child holder({device_test::helper_program(), "hold-mutex", "Zarni Talkmesh"});
        ASSERT_EQ(holder.read_line(), "held");
        // update_magic_state blocks on the mutex, so it runs on a thread of its own and leaves
        // this one free to kill the holder.
        std::thread publisher([&] { document.update_magic_state(); });
        // The kill must come after the publisher has begun to wait; otherwise the mutex might
        // already be free when it asks, and the passing on from a dead owner would go untested.
        ASSERT_TRUE(device_test::wait_until_waiting(1));
        holder.kill(SIGKILL);
        holder.wait();
        publisher.join();

        // Runs after the join, so the state is complete, and in another process, so it shows what
        // was published and not this Document's own members.
        device_test::Finished read = device_test::run({app_helper(), "read-state"});
        EXPECT_EQ(read.exit_code, 0) << read.err;
        EXPECT_EQ(read.out, "MagicEnable=1 TagsExist=1 Recording=0\n");
    }
    // The inner block has ended by now, so the Document and then the scheduler are gone before COM
    // is closed.
    CoUninitialize();
}

// Reads the published state from another process while an observer hears of it.
class StateReader : public DocumentObserver {
public:
    // Runs inside update_magic_state, on the thread that publishes. The child needs the settings
    // mutex to read the state, so it can answer only if that mutex was given up before observers
    // were told.
    void on_event(std::int32_t& event) override {
        if (event != EVENT_MAGIC_STATE)
            return;
        Child reader({app_helper(), "read-state"});
        // The other process would wait for ever if the mutex were still held here.
        line = reader.read_line(20000).value_or("blocked");
        // A blocked reader would not end by itself, and the wait below would hang the test with
        // it.
        if (line == "blocked")
            reader.kill(SIGKILL);
        reader.wait();
    }
    std::string line;
};

TEST_F(DocumentProcessDevice, ObserversAndTheMicrophoneRunWithoutTheSettingsMutex) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
        Document document;
        Command word(TYPE_MAGIC, u"Magic", u"magic commands/word", 0);
        word.voice = u"word";
        document.commands = {word};
        document.user_wants_magic = true;
        // Being constructed is enough to hear events; there is no add_observer call here. It is
        // declared after the Document and so is destroyed before it.
        StateReader reader;
        document.update_magic_state();
        // The first 25 characters are "MagicEnable=1" (13), a space and "TagsExist=0" (11). The
        // Recording part that follows is left out of the comparison. TagsExist is 0 because the
        // sole command is a magic one.
        EXPECT_EQ(reader.line.substr(0, 25), "MagicEnable=1 TagsExist=0") << reader.line;
        EXPECT_TRUE(document.is_listening());
    }
    CoUninitialize();
}

// Counts the Command elements of a commands.xml that must be whole.
int whole_commands(const std::string& xml) {
    // Both the opening and the closing tag must be there: a file cut at the end would still have
    // the first, and an empty or absent file has neither.
    EXPECT_NE(xml.find("<Commands>"), std::string::npos);
    EXPECT_NE(xml.find("</Commands>"), std::string::npos) << "a cut file";
    int count = 0;
    // The space in "<Command " keeps the root element "<Commands>" out of the count.
    for (std::size_t at = xml.find("<Command "); at != std::string::npos;
         at = xml.find("<Command ", at + 1))
        ++count;
    return count;
}

// The helper saves sets of 150 and 400 commands over and over and is killed at a varying moment.
// The two sizes tell the old file from the new one, and a count in between means a mixed or cut
// file.
TEST(DocumentSaveKilled, ASaveCutByKillLeavesTheOldOrTheNewFileNeverABrokenOne) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    share_program_folder();
    const std::string xml = app_test::host(root, u"%app_path%/commands/commands.xml");
    std::filesystem::create_directories(app_test::host(root, u"%app_path%"));
    // A fixed seed gives the same delays on each run, though where the kill lands in the save
    // still depends on the machine.
    std::mt19937 random(20261217);
    for (int round = 0; round < 6; ++round) {
        Child saver({app_helper(), "save-forever", "150", "400"});
        ASSERT_EQ(saver.read_line(), "saving");
        // A wait of 0 to 39 ms spreads the kills over different steps of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        saver.kill(SIGKILL);
        saver.wait();
        const int count = whole_commands(read_host_file(xml));
        EXPECT_TRUE(count == 150 || count == 400) << count << " commands";
    }
}

TEST(DocumentTrainingKilled, AKillDuringTrainingLeavesEveryTrainedCommandWhole) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    share_program_folder();
    std::filesystem::create_directories(app_test::host(root, u"%app_path%"));
    const auto word = voice_test::speak(root, "computer", "-v en-us -p 50 -s 165");
    ASSERT_FALSE(word.empty());
    // The recording is put where the helper reaches it by the handheld path \Temp\word.wav, as a
    // wave file it can train from.
    app_test::write_host_file(root.host_path("/Temp/word.wav"),
                              voice_test::wave_file(voice_test::in_window(word, 8820, 48510)));
    std::mt19937 random(20261217);
    // The second round starts on the folder the first kill left behind, so training has to cope
    // with such leftovers too.
    for (int round = 0; round < 2; ++round) {
        Child trainer({app_helper(), "train-forever", "\\Temp\\word.wav"});
        ASSERT_EQ(trainer.read_line(), "training");
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        trainer.kill(SIGKILL);
        trainer.wait();
    }

    // COM and the scheduler are needed from here on, as this process now loads what the helpers
    // left.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
        Document document;
        document.load_commands();
        EXPECT_EQ(document.commands.size(), 3u);
        // The file is counted apart from the load. If the load had dropped a command with a broken
        // template or recording, the two counts would differ.
        EXPECT_EQ(whole_commands(
                      read_host_file(app_test::host(root, u"%app_path%/commands/commands.xml"))),
                  int(document.commands.size()))
            << "every stored command kept";
        // The template and the recording of a command are separate pieces, and a kill could fall
        // between writing one and the other, so both are checked for each command.
        for (const Command& c : document.commands) {
            EXPECT_FALSE(c.tag.is_null()) << "the template of a stored command is whole";
            voice::WaveFileSource wave(voice_wave_path(c.voice));
            EXPECT_TRUE(wave.is_ok());
            EXPECT_GT(wave.data_length(), 0);
        }
    }
    CoUninitialize();
}

// The files of a trained set of `count` voices, each file marked with the set's `mark`.
std::map<std::string, std::string> trained_set(const std::string& mark, int count) {
    // Builds one .tag and one .wav per voice plus commands.xml, so 60 voices make 121 files and 25
    // make 51. The keys are plain file names, which lets the map be compared directly with
    // folder_snapshot.
    std::map<std::string, std::string> files;
    std::string xml = "<?xml version=\"1.0\"?>\n<Commands>";
    for (int i = 0; i < count; ++i) {
        const std::string voice = "word " + std::to_string(i);
        xml += "<Command type=\"0\" name=\"n\" link=\"magic commands/" + voice +
               "\" id=\"0\" voice=\"" + voice + "\"/>";
        // Voices "word 0" to "word 24" exist in both sets under the same names. The mark at the
        // start of each file is what shows one set's file left among the other's. The letter
        // differs between neighbouring voices and repeats after 26.
        files[voice + ".tag"] = mark + " tag " + std::string(2000, char('a' + i % 26));
        files[voice + ".wav"] = mark + " wav " + std::string(4000, char('a' + i % 26));
    }
    files["commands.xml"] = xml + "</Commands>\n";
    return files;
}

// Reads names and full contents, so comparing two maps finds a missing, extra, mixed or cut file.
// Subfolders are passed over.
std::map<std::string, std::string> folder_snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().filename().string()] = read_host_file(e.path().string());
    return files;
}

// A restore killed at any moment, then a start: the commands folder holds exactly the set it
// held before or exactly the restored one, and the next restore goes through.
TEST(DocumentRestoreKilled, AKillAtAnyMomentLeavesExactlyOneWholeSet) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    share_program_folder();
    const std::string folder = app_test::host(root, u"%app_path%/commands");
    const auto first = trained_set("first", 60);
    const auto second = trained_set("second", 25);
    std::filesystem::create_directories(root.host_path("/My Documents"));
    // The second set is written to a temporary folder and backed up from there, so the commands
    // folder starts out holding the first set and nothing else.
    for (const auto& [name, data] : second)
        app_test::write_host_file(root.host_path("/Temp/second/" + name), data);
    ASSERT_TRUE(write_backup(u"\\My Documents\\second.vcb", u"\\Temp\\second"));
    for (const auto& [name, data] : first)
        app_test::write_host_file(folder + "/" + name, data);
    ASSERT_TRUE(write_backup(u"\\My Documents\\first.vcb", u"%app_path%/commands"));

    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
        std::mt19937 random(20261218);
        const std::string journal = app_test::host(root, u"%app_path%/commands.swap");
        int kills = 0, firsts = 0, seconds = 0, cut = 0;
        for (; kills < 30; ++kills) {
            Child restorer({app_helper(), "restore-forever", "\\My Documents\\second.vcb",
                            "\\My Documents\\first.vcb"});
            ASSERT_EQ(restorer.read_line(), "restoring");
            // Up to 1.5 s, in microseconds, so that kills fall within a restore as well as between
            // two.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500000));
            restorer.kill(SIGKILL);
            restorer.wait();
            // exists gives 0 or 1, so this counts the kills that left the swap's journal behind.
            // It must be read before load_commands below, after which the journal is gone.
            cut += std::filesystem::exists(journal);
            // Made anew in each round, as a program start would be, and destroyed at the round's
            // end: a process may hold one Document at a time.
            Document document;
            // This is the step that settles an interrupted swap. The snapshot is taken after it,
            // so the folder is judged as a started program finds it.
            document.load_commands();
            const auto now = folder_snapshot(folder);
            ASSERT_TRUE(now == first || now == second)
                << "kill " << kills << ": " << now.size() << " files";
            (now == first ? firsts : seconds)++;
            // The commands in memory must belong to the same set as the files: 60 for the first,
            // 25 for the second.
            EXPECT_EQ(document.commands.size(), now == first ? 60u : 25u);
            EXPECT_FALSE(std::filesystem::exists(journal));
        }
        std::printf("%d kills, %d in the middle of a swap: %d left the first set, %d the second\n",
                    kills, cut, firsts, seconds);
        Document document;
        // After the last kill, a full restore must still go through and leave the first set alone
        // in the folder, with nothing of the second.
        ASSERT_TRUE(document.restore(u"\\My Documents\\first.vcb"));
        EXPECT_EQ(folder_snapshot(folder), first);
    }
    CoUninitialize();
}

TEST(DocumentSaveFull, ASaveThatDoesNotFitLeavesTheOldFileWhole) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    share_program_folder();
    std::filesystem::create_directories(app_test::host(root, u"%app_path%"));
    // The helper makes the failing save itself and reports how it ended. "refused" means that save
    // returned failure, so the caller learns of it.
    device_test::Finished saver = device_test::run({app_helper(), "save-full", "150", "400"});
    EXPECT_EQ(saver.exit_code, 0) << saver.err;
    EXPECT_EQ(saver.out, "refused\n");
    const std::string xml = app_test::host(root, u"%app_path%/commands/commands.xml");
    // 150 is the size of the set saved first, so the 400 that did not fit left no trace in the
    // file, and the half-written ".new" file beside it is cleared away.
    EXPECT_EQ(whole_commands(read_host_file(xml)), 150);
    EXPECT_FALSE(std::filesystem::exists(xml + ".new"));
}

} // namespace
