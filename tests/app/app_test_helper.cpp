// A second program for the application's tests: it runs a Document in its own process and
// reports on its standard output, one line at a time.
//   hold-document        makes the Document, says "ready", then waits to be killed
//   save-forever A B     saves commands.xml again and again, with A then B commands; says
//                        "saving" after the first two saves
//   save-full A B        saves A commands, then B commands with files limited to 4 KiB, as on a
//                        full disk; says "saved" or "refused" for the second save
//   train-forever WAV    trains three commands again and again from the speech in WAV, played
//                        by the scripted microphone; says "training" once each was trained
//   restore-forever A B  restores the backups A and B in turn, again and again; says
//                        "restoring" before the first
//   read-state           under the settings mutex, prints the published state
//   execute LINK [CLASS] carries out the application command LINK with the task in front (the
//                        window of CLASS, brought forward first, when given); says "done", then
//                        "task closed", "task minimised" or "task stays" once the task settled
#include "app/document/document.h"

#include "foundation/active.h"
#include "foundation/named_mutex_lock.h"
#include "foundation/registry.h"

#include "voice/wave_file_source.h"

#include "platform/com_ptr.h"
#include "platform/kernel.h"
#include "platform/wave_test_hooks.h"
#include "platform/window.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::vector<Command> magic_commands(int count) {
    std::vector<Command> list;
    for (int i = 0; i < count; ++i) {
        std::u16string n;
        for (char c : std::to_string(i))
            n += char16_t(c);
        Command c(TYPE_MAGIC, u"A name long enough to make the file take a while " + n,
                  u"magic commands/word " + n, 0);
        c.voice = u"word " + n;
        list.push_back(c);
    }
    return list;
}

std::u16string wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string state(const char16_t* name) {
    DWORD value = 0;
    return os::reg_read_dword(kSettingsKey, name, value) ? std::to_string(value) : "none";
}

// What became of the task a "close active task" was aimed at, once it went or went down.
std::string fate_of(HWND task) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (!IsWindow(task))
            return "task closed";
        if (IsIconic(task))
            return "task minimised";
        if (std::chrono::steady_clock::now() >= deadline)
            return "task stays";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string verb = argv[1];
    if (verb == "read-state") {
        os::NamedMutexLock lock(kSettingsMutex);
        say("MagicEnable=" + state(u"MagicEnable") + " TagsExist=" + state(u"TagsExist") +
            " Recording=" + state(u"Recording"));
        return 0;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Helper");
    Document document;
    if (verb == "hold-document") {
        say("ready");
        for (;;)
            pause();
    }
    if (verb == "save-forever" && argc == 4) {
        const std::vector<Command> lists[] = {magic_commands(std::atoi(argv[2])),
                                              magic_commands(std::atoi(argv[3]))};
        for (long round = 0;; ++round) {
            document.commands = lists[round % 2];
            document.save_commands();
            if (round == 1)
                say("saving");
        }
    }
    if (verb == "train-forever" && argc == 3) {
        // The process's own microphone, moved here; no speaker, so nothing waits for a sound.
        PlatformTest_UseScriptedAudio(TRUE, FALSE);
        voice::WaveFileSource speech(wide(argv[2]));
        const voice::PcmBuffer samples = speech.get_data(speech.data_length() / 2);
        for (int n = 0;; ++n) {
            PlatformTest_QueueMicrophone(samples.data.data(), DWORD(samples.size()));
            document.start_recording();
            // The microphone moves only once the recorder's device has started; a block at a time,
            // never more than one ahead of what arrived.
            const ULONGLONG base = PlatformTest_MicrophonePosition();
            while (document.recording_progress() < 1.0) {
                const double blocks = document.duration_meter.seconds() / 0.2;
                if (double(PlatformTest_MicrophonePosition() - base) < (blocks + 1) * 4410)
                    PlatformTest_AdvanceAudio(4410);
                Sleep(1);
            }
            // Three commands trained again and again, so their files are replaced.
            Command command(TYPE_MAGIC, u"Word",
                            u"magic commands/word " + wide(std::to_string(n % 3)), 0);
            std::size_t index = 0;
            if (find_command(document.commands, command, index))
                command = document.commands[index];
            if (!document.train(command))
                return 1;
            if (n == 3)
                say("training");
        }
    }
    if (verb == "execute" && (argc == 3 || argc == 4)) {
        if (argc == 4)
            SetForegroundWindow(FindWindowW(wide(argv[3]).c_str(), nullptr));
        document.remember_active_task();
        const HWND task = document.active_task();
        document.execute(nullptr, Command(TYPE_APPLICATION, u"", wide(argv[2]), 0));
        say("done");
        if (task && std::string(argv[2]) == "system commands/close active task")
            say(fate_of(task));
        return 0;
    }
    if (verb == "restore-forever" && argc == 4) {
        say("restoring");
        for (long round = 0;; ++round)
            if (!document.restore(wide(argv[2 + round % 2])))
                return 1;
    }
    if (verb == "save-full" && argc == 4) {
        document.commands = magic_commands(std::atoi(argv[2]));
        if (!document.save_commands())
            return 1;
        // Writing past 4 KiB fails as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        document.commands = magic_commands(std::atoi(argv[3]));
        say(document.save_commands() ? "saved" : "refused");
        return 0;
    }
    return 2;
}
