// The commands page hands the device over to the macro recorder and takes the new macro's name
// back through the exchange block. A stand-in recorder speaks the recorder's side: it saves, dies,
// or waits for the test; the main form runs in this process against a device of the test's own.
#include "app/program/form_main.h"
#include "app/program/start_up.h"

#include "tests/app/document/document_fixture.h"
#include "tests/device/device_fixture.h"
#include "tests/device/started_programs.h"

#include "foundation/exchange_buffer.h"
#include "foundation/registry.h"
#include "foundation/text.h"

#include "platform/kernel.h"
#include "platform/mapping.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kRecorderKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Stepcaster";
constexpr const char16_t* kRecorderDir = u"\\Program Files\\Zarni\\Stepcaster";

class CommandsHandOverDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself; named objects and programs are the device's.
        GetForegroundWindow();
        DeviceTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // Made before the document and the form, and released after both in TearDown().
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Document");
        fs::create_directories(app_test::host(root_, u"%app_path%/skins"));
        fs::copy(std::string(TALKMESH_TEST_ASSETS_DIR) + "/skins/default",
                 app_test::host(root_, u"%app_path%/skins/default"), fs::copy_options::recursive);
        fs::copy_file(std::string(TALKMESH_TEST_ASSETS_DIR) + "/English.lng",
                      app_test::host(root_, u"%app_path%/English.lng"));
        document_ = std::make_unique<Document>();
        // The form is built on these properties, so the skin is loaded first.
        ASSERT_TRUE(document_->properties.load_skin(kSkinPath, {240, 320}, {0, 0}));
        form_ = std::make_unique<FormMain>(&document_->properties);
        form_->on_command(u"Commands");
        ASSERT_TRUE(os::reg_write_string(kRecorderKey, u"InstallDir", kRecorderDir));
        fs::create_directories(app_test::host(root_, kRecorderDir));
        fs::copy_file(TALKMESH_TEST_STUB_RECORDER_BIN,
                      app_test::host(root_, std::u16string(kRecorderDir) + u"\\Stepcaster.exe"));
        page().cmbType.set_current_index(TYPE_MACROS);
    }
    void TearDown() override {
        // CreateEventW opens the event if it already exists and makes it otherwise, so there is a
        // handle to set whether or not a recorder is still running.
        HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterStopEvent");
        SetEvent(stop);
        CloseHandle(stop);
        device_test::end_started_programs();
        // The form holds a pointer into the document's properties, so it must go before the
        // document; COM is closed only when both are gone.
        form_.reset();
        document_.reset();
        scheduler_.reset();
        CoUninitialize();
        DeviceTest::TearDown();
    }
    CommandsPanel& page() { return form_->commands_page(); }
    const Command& current() { return page().listCommands.current_command(); }
    // Must be called before new_macro(), because the recorder is started in there and takes its
    // orders from this file.
    void plan(const std::string& text) {
        app_test::write_host_file(
            app_test::host(root_, std::u16string(kRecorderDir) + u"\\plan.txt"), text);
    }
    // A tap on the new-macro entry: the whole hand-over.
    void new_macro() {
        // A macro with no name and no link stands for the new-macro entry.
        page().listCommands.select_command(Command(TYPE_MACROS, u"", u"", 0));
        ASSERT_TRUE(current().link.empty());
        // Returns only when the hand-over is over, so the caller can check the outcome straight
        // away.
        page().on_key_down(ui::KEY_ENTER);
        EXPECT_TRUE(form_->is_visible()) << "the form comes back";
    }
    // The link is in lower case while the name keeps its capitals: "Walk" is expected as the name,
    // with a link ending in "walk.lnk".
    static std::u16string link_of(const std::u16string& name) {
        return liba::to_lower(std::u16string(kRecorderDir) + u"\\" + name + u".lnk");
    }
    static void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }

    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<FormMain> form_;
};

TEST_F(CommandsHandOverDevice, TheMacroTheRecorderSavedIsSelected) {
    plan("save Walk 0");
    new_macro();
    EXPECT_EQ(current().link, link_of(u"Walk"));
    EXPECT_EQ(current().name, u"Walk");
}

TEST_F(CommandsHandOverDevice, ARecorderThatDiesBeforeTheEndIsACancelledAttempt) {
    plan("die 300");
    new_macro();
    EXPECT_TRUE(current().link.empty()) << "the new-macro entry stays selected";
    // A named event exists as long as somebody holds a handle to it. The recorder is dead and the
    // test holds none, so finding the event would mean that the page still does.
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"ZarniStepcasterEndEvent"), nullptr)
        << "the page let go of the end event";
    // The page answers again.
    page().cmbType.set_current_index(TYPE_MAGIC);
    EXPECT_EQ(document_->selected_type, TYPE_MAGIC);
}

TEST_F(CommandsHandOverDevice, AnEndEventLeftSetByAnEarlierAttemptIsIgnored) {
    // This handle and the old block stay open during the whole attempt, which keeps the stale
    // signal and the stale name alive. A page that trusted the signal would read "Old" before the
    // recorder had written "New".
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterEndEvent");
    os::ExchangeBuffer old;
    old.open(os::kExchangeName, os::kExchangeSize);
    ASSERT_TRUE(old.write(u"Old"));
    SetEvent(end);
    plan("save New 300");
    new_macro();
    EXPECT_EQ(current().link, link_of(u"New"));
    CloseHandle(end);
}

TEST_F(CommandsHandOverDevice, ALauncherLineSentDuringTheWaitIsCarriedOutAfterIt) {
    plan("go Walk");
    ASSERT_FALSE(document_->user_wants_magic);
    HWND window = form_->window();
    bool answered = false;
    // Starts as true so that the check below fails if the launcher never gets to store its
    // reading.
    bool carried_out_at_once = true;
    // Held until the stub has seen it: a named event ends with its last handle, so a set made
    // before the stub opens it would otherwise be lost and the stub would wait for ever.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, u"StubRecorderGo");
    ASSERT_NE(go, nullptr);
    std::thread launcher([&] {
        std::u16string line = u"magic_on";
        // The size is in bytes and leaves out the terminator: 8 characters make 16.
        COPYDATASTRUCT data{0, DWORD(line.size() * 2), line.data()};
        DWORD_PTR result = 0;
        // The window belongs to the main thread, which is inside new_macro() by then, so an answer
        // within 10 seconds shows that the page takes sent messages while it waits.
        answered = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                       SMTO_NORMAL, 10000, &result) != 0;
        // Read before the recorder is let go, while the main thread is still waiting. Setting the
        // event first would let the wait end and blur the difference between at once and
        // afterwards.
        carried_out_at_once = document_->user_wants_magic;
        SetEvent(go);
    });
    new_macro();
    // Joined before the two flags are read, since the launcher writes them without a lock.
    launcher.join();
    CloseHandle(go);
    EXPECT_TRUE(answered) << "the line was received during the wait";
    EXPECT_FALSE(carried_out_at_once);
    EXPECT_EQ(current().link, link_of(u"Walk"));
    // Runs the messages still queued on this thread, so that an action put off during the wait
    // gets its turn.
    pump();
    EXPECT_TRUE(document_->user_wants_magic) << "carried out after the wait";
}

TEST_F(CommandsHandOverDevice, TheExchangeBlockGivesAWholeNameAndRefusesBadCounts) {
    // The test makes the mapping itself under the shared name, so that it can plant raw bytes that
    // the block's own write() might not produce.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        os::kExchangeSize, os::kExchangeName);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    os::ExchangeBuffer block;
    unsigned char buffer[os::kExchangeSize] = {};
    // Reading before open() must fail without touching the buffer's owner or waiting.
    EXPECT_FALSE(block.read(buffer, sizeof buffer)) << "not open";
    block.open(os::kExchangeName, os::kExchangeSize);
    // A count is good when it is even, not 0, at most 516 and within the capacity. 517 and 518 are
    // too long, 3 is odd, 8 exceeds a capacity of 6, and the last one is even but huge.
    const struct {
        std::uint32_t count;
        DWORD capacity;
        bool read;
    } cases[] = {{516, 520, true}, {2, 520, true},  {517, 520, false}, {518, 520, false},
                 {0, 520, false},  {3, 520, false}, {8, 6, false},     {0xFFFFFFFEu, 520, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::memcpy(view, &c.count, 4);
        // Fills the text with lower-case letters in little-endian UTF-16: even offsets hold a
        // letter, odd ones a zero. Offset 4 gets 'e'.
        for (std::size_t i = 4; i < os::kExchangeSize; ++i)
            view[i] = static_cast<unsigned char>(i % 2 ? 0 : 'a' + i % 26);
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_EQ(block.read(buffer, c.capacity), c.read);
        if (c.read)
            EXPECT_EQ(std::memcmp(buffer, view + 4, c.count), 0);
    }
    // 258 characters: the longest name, read whole; a zero inside is kept for the name check.
    const std::u16string longest(258, u'm');
    ASSERT_TRUE(block.write(longest));
    EXPECT_EQ(block.read_name(), longest);
    // The length is given because the constructor would otherwise stop at the zero and keep only
    // "Wa".
    const std::u16string zero(u"Wa\0lk", 5);
    ASSERT_TRUE(block.write(zero));
    EXPECT_EQ(block.read_name(), zero);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

} // namespace
