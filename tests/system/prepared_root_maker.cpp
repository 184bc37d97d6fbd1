// Makes the device root every system scenario starts from, once per build: the main package
// installed through the device's installer, a program in the Start menu, a contact, and the words
// of prepared_root.h trained from synthesised speech through a Document, as the commands page
// trains them. Run by the system tests (prepared_root.cpp) with the folder to fill in
// TALKMESH_PREPARED_ROOT; it is no test of its own.
#include "app/document/document.h"

#include "tests/device/device_harness.h"
#include "tests/device/main_package.h"
#include "tests/support/temp_device_root.h"
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"
#include "tests/voice/spoken_words.h"

#include "foundation/active.h"

#include "platform/com_ptr.h"
#include "platform/message.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace system_test {
namespace {

using device_test::devicectl;
using device_test::Finished;

void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool pump_until(const std::function<bool()>& done) {
    return wait_for([&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        return done();
    });
}

const Command* offered(const Document& document, const std::u16string& name) {
    for (const Command& c : document.available)
        if (c.name == name)
            return &c;
    return nullptr;
}

TEST(PreparedRoot, Make) {
    const char* target = std::getenv("TALKMESH_PREPARED_ROOT");
    ASSERT_NE(target, nullptr) << "run by the system tests only";
    test_support::TempDeviceRoot root;
    const Finished installed = device_test::install_for_device_test(root.path());
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    write_file(root.host_path("/Windows/Start Menu/Calendar.lnk"),
               "28#\\Windows\\ctlpnl.exe calendar");
    std::optional<device_test::RunningDevice> device;
    device.emplace(std::vector<std::string>{"--platform", "PocketPC", "--screen", "240x320",
                                            "--shell", "off"});
    ASSERT_EQ(devicectl({"contacts", "add", "--id", std::to_string(kContactId), "--first", "Ada",
                         "--last", "Lovelace", "--mobile", kContactNumber})
                  .exit_code,
              0);
    // The Document works in the installed program's folder under a name of its own, so that its
    // log is not the program's.
    setenv("TALKMESH_MODULE_PATH", "\\Program Files\\Zarni\\Talkmesh\\system_tests.exe", 1);
    int said = 0;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
        Document document;
        const auto train = [&](Command command, const std::string& text) {
            SCOPED_TRACE(text);
            const std::vector<std::uint8_t> word = voice_test::speak(root, text, kVoice);
            ASSERT_FALSE(word.empty());
            const std::string path = root.path() + "/said" + std::to_string(++said) + ".wav";
            write_file(path, voice_test::wave_file(voice_test::in_window(word, 8820, 48510)));
            ASSERT_EQ(devicectl({"mic", "play", path}).exit_code, 0);
            document.start_recording();
            ASSERT_TRUE(pump_until([&] { return document.recording_progress() >= 1.0; }));
            ASSERT_TRUE(document.train(command));
            std::filesystem::remove(path);
        };
        train(Command(TYPE_MAGIC, u"word", u"magic commands/word", 0), kMagicWord);
        train(Command(TYPE_MAGIC, u"correct", u"magic commands/correct", 0), "correct");
        train(Command(TYPE_MAGIC, u"wrong", u"magic commands/wrong", 0), "wrong");
        train(Command(TYPE_APPLICATION, u"Memory settings", u"system commands/memory settings", 0),
              kMemorySettings);
        for (const auto& [type, name, text] :
             {std::tuple{TYPE_APPLICATION, u"Calendar", kCalendar},
              std::tuple{TYPE_CONTACT, u"Ada Lovelace mobile", kContactWord}}) {
            document.selected_type = type;
            document.build_available();
            const Command* command = offered(document, name);
            ASSERT_NE(command, nullptr) << "the device offers " << text;
            train(*command, text);
        }
        document.user_wants_magic = true;
        document.save_settings();
    }
    CoUninitialize();
    ASSERT_EQ(device->stop(), 0);
    device.reset();
    const Finished copied = device_test::run({"/bin/cp", "-a", root.path() + "/.", target});
    ASSERT_EQ(copied.exit_code, 0) << copied.err;
}

} // namespace
} // namespace system_test
