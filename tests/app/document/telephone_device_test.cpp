// The telephone against a device's phone line: rings, callers and hang-ups driven by devicectl
// reach the application on the thread that made its Telephone.
#include "app/document/telephone.h"

#include "tests/device/device_harness.h"
#include "tests/support/temp_device_root.h"

#include "platform/library.h"
#include "platform/message.h"
#include "platform/phone.h"
#include "platform/registry.h"
#include "platform/tapi.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace {

using device_test::devicectl;

// Runs one device for each test. The root is declared before the device, so the device is
// destroyed first, while its folder still exists.
class TelephoneDeviceBase : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& options) {
        // Both variables are set before the first platform call, so they are in place whenever the
        // platform reads them.
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        setenv("TALKMESH_DEVICE_BIN", device_test::device_program(), 1);
        // The first question about windows, asked while no device runs, keeps this process's
        // windows (the line's hidden one) to itself, so stopping the device does not end it.
        GetForegroundWindow();
        device_.emplace(options);
        // A failed ASSERT leaves only start(), but as SetUp() does nothing after it, gtest sees
        // the fatal failure and skips the test body.
        ASSERT_EQ(devicectl({"status"}).exit_code, 0) << "the device did not start";
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
    }

    test_support::TempDeviceRoot root_;
    std::optional<device_test::RunningDevice> device_;
};

// Records what reaches the application.
class RecordingTelephone : public Telephone {
public:
    // The two vectors grow together: numbers[i] was told by the line told_on[i]. They need no
    // lock, because calls arrive on the thread that pumps the messages.
    void on_caller_number(TelephoneLine& line, const std::u16string& number) override {
        numbers.push_back(number);
        told_on.push_back(&line);
    }
    std::vector<std::u16string> numbers;
    std::vector<TelephoneLine*> told_on;
};

// Runs this thread's messages until `done` holds; false when it does not within a generous bound.
bool pump_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Empties the whole queue before asking `done`, since the callbacks that change the
        // awaited state run inside DispatchMessageW.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (done())
            return true;
        // Checked after `done`, so a condition that is met just as the time runs out still counts.
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        // Polls with a short sleep instead of blocking for a message; a blocking wait could
        // outlast the deadline when no message comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Reads the device's count of active calls from the registry. A missing key, a missing value or a
// wrong type gives nullopt, which never equals a number, so a test expecting 0 fails if the value
// was not published.
std::optional<DWORD> active_call_count() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", 0, KEY_READ, &key) != 0)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG error = RegQueryValueExW(key, u"Active Call Count", nullptr, &type,
                                  reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (error != 0 || type != REG_DWORD)
        return std::nullopt;
    return value;
}

class TelephoneDevice : public TelephoneDeviceBase {
protected:
    void SetUp() override { start({}); }
};

TEST_F(TelephoneDevice, OpensTheDevicesVoiceLine) {
    RecordingTelephone phone;
    EXPECT_NE(phone.app_handle(), 0u);
    // The high word is the major version and the low word the minor one: 2.2.
    EXPECT_EQ(phone.api_version(), 0x20002u);
    ASSERT_EQ(phone.device_count(), 1u);
    ASSERT_EQ(phone.lines().size(), 1u);
    EXPECT_NE(phone.lines()[0]->line(), 0u);
    EXPECT_EQ(active_call_count(), 0u);
}

TEST_F(TelephoneDevice, ACallersNumberReachesTheListenerAndTheRingsAreCounted) {
    RecordingTelephone phone;
    ASSERT_EQ(phone.lines().size(), 1u);
    TelephoneLine& line = *phone.lines()[0];

    ASSERT_EQ(devicectl({"ring", "+1 (555) 123-4567"}).exit_code, 0);
    // Waits for both facts, as the number and the ring may arrive in separate messages and in
    // either order.
    ASSERT_TRUE(pump_until([&] { return !phone.numbers.empty() && line.ring_count() == 1; }));
    EXPECT_EQ(phone.numbers, std::vector<std::u16string>{u"+1 (555) 123-4567"});
    EXPECT_EQ(phone.told_on[0], &line);
    EXPECT_NE(line.call(), 0u);
    EXPECT_EQ(active_call_count(), 1u);

    // The same number while the call still rings is that call's second ring, not a new call: the
    // ring count goes to 2 and the list of numbers stays at one.
    ASSERT_EQ(devicectl({"ring", "+1 (555) 123-4567"}).exit_code, 0);
    ASSERT_TRUE(pump_until([&] { return line.ring_count() == 2; }));
    EXPECT_EQ(phone.numbers.size(), 1u) << "the caller is told once per call";

    // Another caller cannot ring while the line carries this call.
    EXPECT_NE(devicectl({"ring", "999"}).exit_code, 0);

    ASSERT_EQ(devicectl({"hangup"}).exit_code, 0);
    ASSERT_TRUE(pump_until([&] { return line.call() == 0; }));
    // The count ends with the call, so the next call starts again from its first ring.
    EXPECT_EQ(line.ring_count(), 0u);
    EXPECT_EQ(active_call_count(), 0u);
}

TEST_F(TelephoneDevice, AWithheldCallerReachesTheListenerAsAnEmptyNumber) {
    RecordingTelephone phone;
    ASSERT_EQ(phone.lines().size(), 1u);
    ASSERT_EQ(devicectl({"ring", "--withheld"}).exit_code, 0);
    // A withheld number is still delivered, as one empty string; the vector is then not empty
    // although its only element is.
    ASSERT_TRUE(pump_until([&] { return !phone.numbers.empty(); }));
    EXPECT_EQ(phone.numbers, std::vector<std::u16string>{u""});
    ASSERT_EQ(devicectl({"hangup"}).exit_code, 0);
    // The hang-up must have reached the line before the next ring, or that ring could be taken for
    // the old call.
    ASSERT_TRUE(pump_until([&] { return phone.lines()[0]->call() == 0; }));

    // The next call on the line is told afresh.
    ASSERT_EQ(devicectl({"ring", "0123 456789"}).exit_code, 0);
    ASSERT_TRUE(pump_until([&] { return phone.numbers.size() == 2; }));
    EXPECT_EQ(phone.numbers[1], u"0123 456789");
    EXPECT_EQ(devicectl({"hangup"}).exit_code, 0);
}

TEST_F(TelephoneDevice, NothingIsDeliveredAfterTheTelephoneEnds) {
    {
        RecordingTelephone phone;
        ASSERT_EQ(phone.lines().size(), 1u);
    }
    // The line is closed: ringing it reaches nobody, and this thread's queue holds nothing that
    // would call into the ended telephone.
    ASSERT_EQ(devicectl({"ring", "5551234"}).exit_code, 0);
    // Opens while the call from the ring above is still on the device, so this telephone joins a
    // call whose first ring it never heard.
    RecordingTelephone later;
    ASSERT_EQ(later.lines().size(), 1u);
    ASSERT_EQ(devicectl({"ring", "5551234"}).exit_code, 0);
    // The count is 2 although only one ring came since this telephone opened: it counts the rings
    // of the call, not those this object has seen.
    ASSERT_TRUE(pump_until([&] { return later.lines()[0]->ring_count() == 2; }));
    EXPECT_TRUE(later.numbers.empty()) << "its caller was told before this line opened";
    EXPECT_EQ(devicectl({"hangup"}).exit_code, 0);
}

TEST_F(TelephoneDevice, TheDialerPlacesCallsTheDeviceLists) {
    HMODULE phone_library = LoadLibraryW(u"phone.dll");
    ASSERT_NE(phone_library, nullptr);
    // The step through void (*)() is the usual way to turn a looked-up address into another
    // function type without a compiler warning about incompatible casts.
    auto make_call = reinterpret_cast<PFN_PhoneMakeCall>(
        reinterpret_cast<void (*)()>(GetProcAddressW(phone_library, u"PhoneMakeCall")));
    ASSERT_NE(make_call, nullptr);
    PHONEMAKECALLINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = PMCF_DEFAULT;
    info.pszDestAddress = u"+44 20 7946 0018";
    EXPECT_EQ(make_call(&info), 0);
    // No messages are pumped here: the count is already right when the dialling function returns.
    EXPECT_EQ(active_call_count(), 1u);
    // The line carries one call at a time. The refused attempt leaves no trace, as the list below
    // holds a single row.
    EXPECT_EQ(make_call(&info), ERROR_BUSY);
    EXPECT_EQ(devicectl({"calls"}).out, "+44 20 7946 0018\tactive\n");
    ASSERT_EQ(devicectl({"hangup"}).exit_code, 0);
    EXPECT_EQ(active_call_count(), 0u);
    EXPECT_EQ(devicectl({"calls"}).out, "+44 20 7946 0018\tended\n");
    // Tried once the line is idle, so the error comes from the empty address and not from a busy
    // line.
    info.pszDestAddress = u"";
    EXPECT_EQ(make_call(&info), ERROR_INVALID_PARAMETER);
    FreeLibrary(phone_library);
}

TEST_F(TelephoneDevice, VariableSizeStructuresReportTotalNeededAndUsedSizes) {
    RecordingTelephone phone;
    ASSERT_EQ(phone.lines().size(), 1u);
    const HLINEAPP app = phone.app_handle();
    // 125 eight-byte elements give 1,000 bytes, the largest total size claimed below, with
    // alignment fit for both structures that are laid over them in turn.
    std::vector<std::uint64_t> storage(1000 / 8);
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(storage.data());

    // One byte less than the fixed part is an error; exactly the fixed part succeeds, but without
    // the texts, and the needed size then tells the caller how much to provide.
    caps->dwTotalSize = sizeof(LINEDEVCAPS) - 1;
    EXPECT_EQ(lineGetDevCaps(app, 0, 0x20002, 0, caps), LINEERR_STRUCTURETOOSMALL);

    caps->dwTotalSize = sizeof(LINEDEVCAPS);
    ASSERT_EQ(lineGetDevCaps(app, 0, 0x20002, 0, caps), 0);
    EXPECT_GT(caps->dwNeededSize, caps->dwTotalSize);
    EXPECT_EQ(caps->dwUsedSize, sizeof(LINEDEVCAPS));
    EXPECT_EQ(caps->dwLineNameSize, 0u) << "texts are left out when they do not fit";
    EXPECT_EQ(caps->dwMediaModes, DWORD(LINEMEDIAMODE_INTERACTIVEVOICE));

    caps->dwTotalSize = 1000;
    ASSERT_EQ(lineGetDevCaps(app, 0, 0x20002, 0, caps), 0);
    EXPECT_EQ(caps->dwUsedSize, caps->dwNeededSize);
    ASSERT_GT(caps->dwLineNameSize, 0u);
    EXPECT_LE(caps->dwLineNameOffset + caps->dwLineNameSize, caps->dwUsedSize);

    // Each of these calls has a single wrong argument: device 1 where only device 0 exists,
    // version 3.0, and a handle that was not given out.
    EXPECT_EQ(lineGetDevCaps(app, 1, 0x20002, 0, caps), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineGetDevCaps(app, 0, 0x30000, 0, caps), LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(lineGetDevCaps(app + 1000, 0, 0x20002, 0, caps), LINEERR_INVALAPPHANDLE);

    ASSERT_EQ(devicectl({"ring", "5551234567"}).exit_code, 0);
    ASSERT_TRUE(pump_until([&] { return !phone.numbers.empty(); }));
    // Read only after the number has arrived, because the line has no call handle before that.
    const HCALL call = phone.lines()[0]->call();
    auto* info = reinterpret_cast<LINECALLINFO*>(storage.data());
    info->dwTotalSize = sizeof(LINECALLINFO);
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    // The caller's number takes 22 bytes: 10 digits and a terminating zero make 11 UTF-16
    // characters of 2 bytes. It does not fit in the fixed part, so its own size is reported as 0
    // until the buffer grows.
    EXPECT_EQ(info->dwNeededSize, sizeof(LINECALLINFO) + 22);
    EXPECT_EQ(info->dwCallerIDSize, 0u);
    info->dwTotalSize = 1000;
    ASSERT_EQ(lineGetCallInfo(call, info), 0);
    EXPECT_EQ(info->dwCallerIDSize, 22u);
    EXPECT_EQ(info->dwCallerIDFlags, DWORD(LINECALLPARTYID_ADDRESS));
    EXPECT_EQ(info->dwOrigin, DWORD(LINECALLORIGIN_INBOUND));
    EXPECT_EQ(lineGetCallInfo(call + 1000, info), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(devicectl({"hangup"}).exit_code, 0);
}

class TelephoneWithoutTelephonyDevice : public TelephoneDeviceBase {
protected:
    void SetUp() override { start({"--telephony", "off"}); }
};

TEST_F(TelephoneWithoutTelephonyDevice, InitialisationFailsAndThereAreNoLines) {
    HLINEAPP app = 0;
    // The count starts at 7 so that the 0 expected afterwards proves the failing call wrote it.
    DWORD devices = 7, version = 0x20002;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    EXPECT_NE(lineInitializeEx(&app, nullptr, &LineCallbackFunc, u"Answering", &devices, &version,
                               &params),
              0);
    EXPECT_EQ(app, 0u);
    EXPECT_EQ(devices, 0u);

    // A telephone that cannot initialise is still a usable object: its handle is 0 and its list of
    // lines is empty.
    RecordingTelephone phone;
    EXPECT_EQ(phone.app_handle(), 0u);
    EXPECT_TRUE(phone.lines().empty());
    EXPECT_NE(devicectl({"ring", "5551234"}).exit_code, 0);

    HMODULE phone_library = LoadLibraryW(u"phone.dll");
    auto make_call = reinterpret_cast<PFN_PhoneMakeCall>(
        reinterpret_cast<void (*)()>(GetProcAddressW(phone_library, u"PhoneMakeCall")));
    ASSERT_NE(make_call, nullptr);
    PHONEMAKECALLINFO info{
        sizeof(PHONEMAKECALLINFO), PMCF_DEFAULT, u"5551234", nullptr, nullptr, nullptr};
    // The library loads and exports its function even without telephony; the refusal comes only
    // when a call is placed.
    EXPECT_EQ(make_call(&info), ERROR_NOT_SUPPORTED);
    FreeLibrary(phone_library);
}

// A plain test without the fixture, since the fixture would start a device.
TEST(TelephoneWithoutDevice, NoDeviceMeansNoLines) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    RecordingTelephone phone;
    EXPECT_EQ(phone.app_handle(), 0u);
    EXPECT_TRUE(phone.lines().empty());
}

} // namespace
