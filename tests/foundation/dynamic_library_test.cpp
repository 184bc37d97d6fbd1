// Libraries loaded by path text.
#include "foundation/dynamic_library.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

namespace {

// The library is named by path text with a macro in the load and by its device path in the checks;
// both must lead to the same module.
TEST(DynamicLibraries, SystemLibraryLoadsThroughPathTextAndIsFreedWithItsHolder) {
    test_support::TempDeviceRoot root;
    {
        os::DynamicLibrary touch;
        ASSERT_TRUE(touch.load(u"%windows%/touch.dll"));
        EXPECT_TRUE(touch.is_loaded());
        EXPECT_EQ(GetModuleHandleW(u"\\Windows\\touch.dll"), touch.handle());
        EXPECT_EQ(GetProcAddressW(touch.handle(), u"NoSuchFunction"), nullptr);
    }
    // The inner block has ended and destroyed the holder, so a null module handle shows that no
    // reference to the library is left.
    EXPECT_EQ(GetModuleHandleW(u"\\Windows\\touch.dll"), nullptr);
}

TEST(DynamicLibraries, MissingLibraryHoldsNothingAndFreeingItDoesNothing) {
    test_support::TempDeviceRoot root;
    os::DynamicLibrary missing;
    EXPECT_FALSE(missing.load(u"%program_files%/Nowhere/none.dll"));
    EXPECT_FALSE(missing.is_loaded());
    EXPECT_EQ(missing.handle(), nullptr);
    missing.free();
    EXPECT_EQ(missing.handle(), nullptr);

    os::DynamicLibrary phone;
    ASSERT_TRUE(phone.load(u"phone.dll"));
    phone.free();
    EXPECT_FALSE(phone.is_loaded());
    // Another reference in the process would keep this handle non-null after free().
    EXPECT_EQ(GetModuleHandleW(u"phone.dll"), nullptr);
}

} // namespace
