// Commands carried out against a device: calls placed on its line and the display's power.
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"
#include "tests/device/device_fixture.h"

#include "platform/window.h"

#include <gtest/gtest.h>

namespace {

using device_test::devicectl;

class ExecuteDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself, so the device's end does not end it.
        GetForegroundWindow();
        DeviceTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Document");
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ExecuteDeviceMain";
        RegisterClassW(&wc);
        main_window_ = CreateWindowExW(0, u"ExecuteDeviceMain", u"main", WS_VISIBLE, 0, 0, 10, 10,
                                       nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(main_window_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(main_window_);
        document_.reset();
        scheduler_.reset();
        CoUninitialize();
        DeviceTest::TearDown();
    }
    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
    HWND main_window_ = nullptr;
};

TEST_F(ExecuteDevice, AContactCommandCallsTheContactsNumberOnly) {
    ASSERT_EQ(
        devicectl({"contacts", "add", "--id", "41", "--first", "Mary", "--mobile", "0161 496 0000"})
            .exit_code,
        0);
    document_ = std::make_unique<Document>();
    const std::int32_t mary = 41;

    document_->execute(main_window_, Command(TYPE_CONTACT, u"", u"0900 555 555", mary));
    EXPECT_EQ(devicectl({"calls"}).out, "") << "a number the contact does not have";
    document_->execute(main_window_, Command(TYPE_CONTACT, u"", u"0161 496 0000", mary));
    EXPECT_EQ(devicectl({"calls"}).out, "0161 496 0000\tactive\n");
}

TEST_F(ExecuteDevice, TheDisplayCommandTogglesTheDisplaysPower) {
    document_ = std::make_unique<Document>();
    const Command display(TYPE_APPLICATION, u"", u"system commands/display", 0);
    auto has = [](const std::string& part) {
        return devicectl({"power", "status"}).out.find(part) != std::string::npos;
    };
    ASSERT_TRUE(has("display: on\n"));
    document_->execute(main_window_, display);
    EXPECT_TRUE(has("display: off\n"));
    document_->execute(main_window_, display);
    EXPECT_TRUE(has("display: on\n"));
}

} // namespace
