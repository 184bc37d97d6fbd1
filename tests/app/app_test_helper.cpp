// A second program for the application's tests: it runs a Document in its own process and
// reports on its standard output, one line at a time.
//   hold-document        makes the Document, says "ready", then waits to be killed
//   save-forever A B     saves commands.xml again and again, with A then B commands; says
//                        "saving" after the first two saves
//   save-full A B        saves A commands, then B commands with files limited to 4 KiB, as on a
//                        full disk; says "saved" or "refused" for the second save
//   read-state           under the settings mutex, prints the published state
#include "app/document/document.h"

#include "foundation/active.h"
#include "foundation/named_mutex_lock.h"
#include "foundation/registry.h"

#include "platform/com_ptr.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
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

std::string state(const char16_t* name) {
    DWORD value = 0;
    return os::reg_read_dword(kSettingsKey, name, value) ? std::to_string(value) : "none";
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
