// The application object without a device: its names, its one instance per process, and a
// start that finds no start-up mutex to take.
#include "foundation/application.h"

#include "tests/support/fatal_report_log.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root_;
};

TEST_F(ApplicationTest, DerivesTheWindowClassNameAndIsTheProcessesOneInstance) {
    {
        os::Application app(nullptr, u"Talkmesh");
        EXPECT_EQ(app.window_class_name(), u"TegumarClass_Talkmesh");
        EXPECT_EQ(app.name(), u"Talkmesh");
        EXPECT_EQ(os::Application::current(), &app);
        EXPECT_EQ(os::Singleton<os::Application>::get(), &app);
        EXPECT_EQ(os::CActiveScheduler::current(), &app.scheduler());
    }
    EXPECT_EQ(os::Application::current(), nullptr);
    EXPECT_EQ(os::Singleton<os::Application>::get(), nullptr);
    // A later one may follow the first.
    os::Application again(nullptr, u"TalkmeshCommands");
    EXPECT_EQ(os::Application::current(), &again);
}

TEST_F(ApplicationTest, SecondInstanceInOneProcessIsFatal) {
    test_support::FatalReportLog log(root_);
    EXPECT_EXIT(
        {
            os::Application first(nullptr, u"Talkmesh");
            os::Application second(nullptr, u"Talkmesh");
        },
        ::testing::ExitedWithCode(os::kGluckExitCode), "");
    EXPECT_EQ(log.last_report(),
              "Gluck: Singleton is already instantiated @ Singleton::Singleton()");
}

TEST_F(ApplicationTest, NameTooLongForTheInstanceSearchIsFatal) {
    test_support::FatalReportLog log(root_);
    // 25 characters still fit the 38 of the class name; 26 could never be found again.
    EXPECT_EXIT(
        {
            os::Application fits(nullptr, u"abcdefghijklmnopqrstuvwxy");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(log.last_report(), "");
    EXPECT_EXIT({ os::Application too_long(nullptr, u"abcdefghijklmnopqrstuvwxyz"); },
                ::testing::ExitedWithCode(os::kGluckExitCode), "");
    EXPECT_EQ(log.last_report(),
              "Gluck: Application name is too long. Sorry. @ Application::Application");
}

TEST_F(ApplicationTest, WithoutStartUpMutexTheProgramStartsAsIfAlone) {
    // No device runs here, so the start-up mutex cannot be made.
    os::Application app(nullptr, u"Talkmesh");
    EXPECT_FALSE(os::Application::show_running_instance_open_bracket(u"recognize", u"Talkmesh"));
    os::Application::release_instance_mutex(); // holds nothing: does nothing
}

} // namespace
