#pragma once
// Reading the fatal report that a death test's child leaves in the program log. While the object
// lives the log is switched on in the test's device root, and death tests run forked (style
// "fast"), so the child writes into that same root.
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

class FatalReportLog {
public:
    explicit FatalReportLog(const TempDeviceRoot& root) : root_(root) {
        testing::FLAGS_gtest_death_test_style = "fast";
        os::reg_write_dword(kLogKey, u"Log", 1);
    }
    ~FatalReportLog() {
        os::reg_write_dword(kLogKey, u"Log", 0);
        os::log_stream(); // closes the file before the root goes
    }
    FatalReportLog(const FatalReportLog&) = delete;
    FatalReportLog& operator=(const FatalReportLog&) = delete;

    // The last fatal report of the log, "Gluck: <message> @ <place>" without its line end (a
    // message may span lines; other threads may log after it); empty when there is none. ASCII
    // only, as the reports are.
    std::string last_report() const {
        const std::string path =
            root_.host_path("/Temp/" + liba::narrow(os::expand_path(u"%app_name%")) + ".txt");
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::string text; // UTF-16LE after the byte-order mark
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] == 0 ? bytes[i] : '?';
        const std::size_t start = text.rfind("Gluck: ");
        if (start == std::string::npos)
            return "";
        const std::size_t at = text.find(" @ ", start);
        const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
        return text.substr(start, end == std::string::npos ? end : end - start);
    }

private:
    static constexpr const char16_t* kLogKey = u"HKEY_CURRENT_USER\\Software\\Zarni";
    const TempDeviceRoot& root_;
};

} // namespace test_support
