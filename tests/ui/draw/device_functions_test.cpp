// Optional entry points, their fallbacks, the rotation fix-up and the device class.
#include "tests/support/temp_device_root.h"
#include "ui/draw/device_class.h"
#include "ui/draw/device_functions.h"
#include "ui/draw/page_size.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks how display calls are routed: to the platform's entry point, to a fallback when there is
// none, or through a wrapper that corrects devices whose display reports a quarter turn off. A
// fake display stands in for the entry point and records what reaches it, while the device class
// passed to DeviceFunctions decides whether the wrapper is used. The later tests derive that class
// from the device's OEM text and read the page size, both from a settings file that is replaced
// whole on each write.
void write_settings(const test_support::TempDeviceRoot& root, const std::string& text) {
    std::filesystem::path path = root.path() + "/.talkmesh/settings";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

// A display that holds an orientation: queries report it, CDS_RESET sets it. It records the
// orientation each call was given.
struct FakeDisplay {
    // The entry point is a plain function pointer with no room for context, so the state is static
    // and shared by the tests; reset it before relying on it.
    static inline DWORD orientation = DMDO_0;
    // 0xFFFF matches no orientation, so a display that was not called can be told from one given
    // DMDO_0.
    static inline DWORD last_given = 0xFFFF;
    static inline int calls = 0;
    static LONG change(LPCWSTR, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
        ++calls;
        // Taken before a query overwrites the field, so this is what the caller passed in, not the
        // answer.
        last_given = mode->dmDisplayOrientation;
        if (flags == CDS_TEST)
            mode->dmDisplayOrientation = orientation;
        else if (flags == CDS_RESET)
            orientation = mode->dmDisplayOrientation;
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Puts the display in a known orientation and forgets earlier calls, so the next check sees
    // its own call's effect.
    static void reset(DWORD now) {
        orientation = now;
        last_given = 0xFFFF;
        calls = 0;
    }
};

DEVMODEW orientation_record(DWORD fields, DWORD orientation) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = fields;
    mode.dmDisplayOrientation = orientation;
    return mode;
}

// A query is answered as upright, and setting succeeds if it asks for upright. Each row also
// states what the record holds afterwards, since a refused call must leave the caller's
// orientation as it was: the short record still reads DMDO_90.
TEST(DeviceFunctions, TheFallbackAnswersForADisplayFixedUpright) {
    const struct {
        const char* what;
        WORD size;
        DWORD fields, flags, orientation;
        LONG result;
        DWORD reported;
    } cases[] = {
        {"short record", 100, DM_DISPLAYORIENTATION, CDS_TEST, DMDO_90, DISP_CHANGE_BADPARAM,
         DMDO_90},
        {"query", 192, DM_DISPLAYORIENTATION, CDS_TEST, DMDO_90, DISP_CHANGE_SUCCESSFUL, DMDO_0},
        {"query of the orientations", 192, DM_DISPLAYQUERYORIENTATION, CDS_TEST, 7,
         DISP_CHANGE_SUCCESSFUL, DMDO_0},
        {"test of other fields", 192, DM_PELSWIDTH, CDS_TEST, DMDO_90, DISP_CHANGE_FAILED, DMDO_90},
        {"set upright", 192, DM_DISPLAYORIENTATION, CDS_RESET, DMDO_0, DISP_CHANGE_SUCCESSFUL,
         DMDO_0},
        {"set a quarter turn", 192, DM_DISPLAYORIENTATION, CDS_RESET, DMDO_90, DISP_CHANGE_FAILED,
         DMDO_90},
        {"set other fields", 192, DM_PELSWIDTH, CDS_RESET, DMDO_0, DISP_CHANGE_FAILED, DMDO_0},
        {"other flags", 192, DM_DISPLAYORIENTATION, 0, DMDO_0, DISP_CHANGE_BADFLAGS, DMDO_0},
    };
    for (const auto& c : cases) {
        DEVMODEW mode = orientation_record(c.fields, c.orientation);
        // Replaces the true size, so a row can pose as a shorter record than the one really
        // passed.
        mode.dmSize = c.size;
        EXPECT_EQ(ui::change_display_settings_fallback(nullptr, &mode, nullptr, c.flags, nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(mode.dmDisplayOrientation, c.reported) << c.what;
    }
    EXPECT_EQ(ui::change_display_settings_fallback(nullptr, nullptr, nullptr, CDS_TEST, nullptr),
              DISP_CHANGE_BADPARAM);
}

TEST(DeviceFunctions, MissingEntryPointsGetTheirFallbacksAndSetKModeStaysMissing) {
    // This platform's coredll.dll offers ChangeDisplaySettingsEx alone.
    ui::DeviceFunctions& functions = ui::DeviceFunctions::instance();
    EXPECT_NE(functions.module, nullptr);
    // SetKMode has no fallback, so callers must check this pointer for null before using it.
    EXPECT_EQ(functions.set_kmode, nullptr);
    EXPECT_EQ(functions.all_keys, &ui::all_keys_fallback);
    EXPECT_NE(functions.change_display_settings, nullptr);
    EXPECT_NE(functions.change_display_settings, &ui::change_display_settings_fallback);
    EXPECT_EQ(ui::display_rotation(), 0) << "without a device the display reads as upright";

    // AllKeys' fallback keeps the flag and hands back the one before.
    const BOOL before = functions.all_keys(TRUE);
    EXPECT_EQ(functions.all_keys(FALSE), TRUE);
    // Passing the first answer back also restores the flag to its state before the test.
    EXPECT_EQ(functions.all_keys(before), FALSE);
}

// DMDO_270 has the value 4, not 3, so the turns cannot be read straight from the field; 3 is no
// orientation and counts as upright.
TEST(DeviceFunctions, DisplayRotationCountsQuarterTurns) {
    const struct {
        DWORD orientation;
        int rotation;
    } cases[] = {{DMDO_0, 0}, {DMDO_90, 1}, {DMDO_180, 2}, {DMDO_270, 3}, {3, 0}};
    ui::DeviceFunctions functions({nullptr, nullptr, &FakeDisplay::change}, 0);
    EXPECT_EQ(functions.change_display_settings, &FakeDisplay::change);
    for (const auto& c : cases) {
        FakeDisplay::reset(c.orientation);
        EXPECT_EQ(ui::display_rotation(functions), c.rotation) << c.orientation;
    }
    ui::DeviceFunctions failing({nullptr, nullptr,
                                 [](LPCWSTR, DEVMODEW* mode, HWND, DWORD, LPVOID) -> LONG {
                                     // The record is changed although the call fails, which shows
                                     // that the rotation is taken from it only after success.
                                     mode->dmDisplayOrientation = DMDO_90;
                                     return DISP_CHANGE_FAILED;
                                 }},
                                0);
    EXPECT_EQ(ui::display_rotation(failing), 0);
}

// The wrapper adds a quarter turn on the way to the display and takes one off on the way back.
// Callers therefore see the device's own upright as DMDO_0 and never meet the display's numbering.
TEST(DeviceFunctions, DevicesReportingAQuarterTurnOffAreTurnedBack) {
    for (int device_class : {8, 9, 10, 13, 14}) {
        ui::DeviceFunctions functions({nullptr, nullptr, &FakeDisplay::change}, device_class);
        EXPECT_EQ(functions.change_display_settings, &ui::rotated_change_display_settings);

        // The display's DMDO_90 is the device's upright.
        FakeDisplay::reset(DMDO_90);
        EXPECT_EQ(ui::display_rotation(functions), 0) << device_class;

        // Asking for upright sets DMDO_90; the caller's record keeps what it asked for.
        DEVMODEW mode = orientation_record(DM_DISPLAYORIENTATION, DMDO_0);
        EXPECT_EQ(functions.change_display_settings(nullptr, &mode, nullptr, CDS_RESET, nullptr),
                  DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(FakeDisplay::orientation, DWORD(DMDO_90));
        EXPECT_EQ(mode.dmDisplayOrientation, DWORD(DMDO_0));
    }
    // Each pair is what the caller asks for and what the display must be given. The last turn
    // wraps from DMDO_270 to DMDO_0, and the value 3, being no orientation, passes unchanged in
    // both directions.
    const struct {
        DWORD asked, set;
    } turns[] = {
        {DMDO_0, DMDO_90}, {DMDO_90, DMDO_180}, {DMDO_180, DMDO_270}, {DMDO_270, DMDO_0}, {3, 3}};
    ui::DeviceFunctions functions({nullptr, nullptr, &FakeDisplay::change}, 8);
    for (const auto& t : turns) {
        FakeDisplay::reset(DMDO_0);
        DEVMODEW mode = orientation_record(DM_DISPLAYORIENTATION, t.asked);
        functions.change_display_settings(nullptr, &mode, nullptr, CDS_RESET, nullptr);
        EXPECT_EQ(FakeDisplay::last_given, t.set) << t.asked;
        // The same pair is now read backwards: with the display holding the turned value, a query
        // must give the one first asked for.
        FakeDisplay::reset(t.set);
        mode = orientation_record(DM_DISPLAYORIENTATION, DMDO_0);
        functions.change_display_settings(nullptr, &mode, nullptr, CDS_TEST, nullptr);
        EXPECT_EQ(mode.dmDisplayOrientation, t.asked) << t.set;
    }

    // A short record is refused before the display is asked; other fields pass unturned.
    FakeDisplay::reset(DMDO_0);
    DEVMODEW mode = orientation_record(DM_DISPLAYORIENTATION, DMDO_0);
    // One byte less than the 192 that the fallback's table accepts.
    mode.dmSize = 191;
    EXPECT_EQ(functions.change_display_settings(nullptr, &mode, nullptr, CDS_RESET, nullptr),
              DISP_CHANGE_BADPARAM);
    EXPECT_EQ(FakeDisplay::calls, 0);
    mode = orientation_record(DM_PELSWIDTH, DMDO_0);
    // Without the orientation bit in dmFields the value is not an instruction, so DMDO_0 arrives
    // as it is instead of as DMDO_90.
    functions.change_display_settings(nullptr, &mode, nullptr, CDS_RESET, nullptr);
    EXPECT_EQ(FakeDisplay::last_given, DWORD(DMDO_0));

    // Driver data after the record reaches the display and comes back.
    struct Extended {
        // The record must come first, so that a pointer to it also points to the whole struct and
        // the driver bytes follow directly.
        DEVMODEW mode;
        unsigned char driver[8];
    };
    ui::DeviceFunctions with_driver_data({nullptr, nullptr,
                                          [](LPCWSTR, DEVMODEW* mode, HWND, DWORD, LPVOID) -> LONG {
                                              auto* extended = reinterpret_cast<Extended*>(mode);
                                              // The last driver byte shows that the data arrived
                                              // in full, and raising the first from 0 to 1 leaves
                                              // a mark for the caller to find.
                                              return extended->driver[7] == 0x77 &&
                                                             ++extended->driver[0] == 1
                                                         ? DISP_CHANGE_SUCCESSFUL
                                                         : DISP_CHANGE_FAILED;
                                          }},
                                         13);
    Extended extended{};
    extended.mode = orientation_record(DM_DISPLAYORIENTATION, DMDO_0);
    // Tells the wrapper how many bytes lie behind the record; they count as part of it when it is
    // passed on.
    extended.mode.dmDriverExtra = sizeof extended.driver;
    extended.driver[7] = 0x77;
    EXPECT_EQ(with_driver_data.change_display_settings(nullptr, &extended.mode, nullptr, CDS_TEST,
                                                       nullptr),
              DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(extended.driver[0], 1);

    // Other device classes keep the entry point as offered; a missing one gets the fallback.
    EXPECT_EQ(
        ui::DeviceFunctions({nullptr, nullptr, &FakeDisplay::change}, 11).change_display_settings,
        &FakeDisplay::change);
    // The fix-up wraps the fallback as well: its fixed upright reads as three quarter turns.
    ui::DeviceFunctions upright_fallback({}, 9);
    FakeDisplay::reset(DMDO_0);
    // The fallback reports DMDO_0 and the wrapper takes a quarter turn off, which wraps to
    // DMDO_270, or three turns.
    EXPECT_EQ(ui::display_rotation(upright_fallback), 3);
}

// Letter case is ignored, and most names may be followed by more text. The name of class 8 has to
// be the whole text: with a model suffix or a letter missing it gives 0, as do unknown and empty
// texts.
TEST(DeviceClass, ComesFromTheStartOfTheOemText) {
    const struct {
        const char16_t* oem;
        int expected;
    } cases[] = {
        {u"Compaq iPAQ H3800", 1},
        {u"compaq ipaq h3870", 0},
        {u"COMPAQ IPAQ H3800 series", 1},
        {u"Compale P6C", 2},
        {u"Typhoon M300", 3},
        {u"Toshiba e310", 4},
        {u"Toshiba e330", 5},
        {u"Toshiba e740", 6},
        {u"Toshiba e750", 7},
        {u"MotoQ", 8},
        {u"motoq", 8},
        {u"MotoQ9h", 0},
        {u"Moto", 0},
        {u"SGH-I320", 9},
        {u"SGH-i601", 10},
        {u"sgh-i607 t-mobile", 10},
        {u"SAMSUNG SCH-i760", 11},
        {u"HTC VOYAGER", 12},
        {u"ASUS M530w", 13},
        {u"TechFaith ABC", 14},
        {u"Talkmesh Handheld", 0},
        {u"", 0},
    };
    for (const auto& c : cases) {
        const std::u16string oem = c.oem;
        EXPECT_EQ(ui::device_class_for_oem(oem), c.expected) << std::string(oem.begin(), oem.end());
    }
}

TEST(DeviceClass, IsReadFromTheDevicesOemText) {
    test_support::TempDeviceRoot root;
    // A new root has no OEM text of its own set here, and the class is then 0.
    EXPECT_EQ(ui::read_device_class(), 0);
    write_settings(root, "oem=SGH-i607 Blackjack\n");
    // The class is worked out anew on each call, so a second write shows up without any reset.
    EXPECT_EQ(ui::read_device_class(), 10);
    write_settings(root, "oem=MotoQ\n");
    EXPECT_EQ(ui::read_device_class(), 8);
}

TEST(PageSize, ComesFromTheDeviceAndIsKept) {
    test_support::TempDeviceRoot root;
    // With no page size in the settings, the answer is 4096.
    EXPECT_EQ(ui::read_page_size(), 4096);
    write_settings(root, "page_size=16384\n");
    EXPECT_EQ(ui::read_page_size(), 16384);
    EXPECT_EQ(ui::page_size(), 16384);
    write_settings(root, "page_size=8192\n");
    EXPECT_EQ(ui::page_size(), 16384); // kept until read again
    EXPECT_EQ(ui::read_page_size(), 8192);
}

} // namespace
