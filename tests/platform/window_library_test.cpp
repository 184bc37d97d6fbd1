// Library loading: the built-in system libraries and libraries from the device root.
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/message.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(WindowLibraryBuiltin, SystemLibrariesLoadByAnyOfTheirNamesAndMissingEntriesAreNull) {
    // Not used by name. It is held for its lifetime, which covers every load in the test.
    test_support::TempDeviceRoot root;
    HMODULE touch = LoadLibraryW(u"\\Windows\\touch.dll");
    ASSERT_NE(touch, nullptr);
    // A handle below 2^31 survives being stored in a signed 32-bit integer and widened again to
    // pointer size.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(touch), std::uintptr_t(1) << 31);
    // The full path, the upper-case name without an extension and the plain file name must all
    // lead to one module. This second load also adds a second reference, which the frees further
    // down rely on.
    HMODULE again = LoadLibraryW(u"TOUCH");
    EXPECT_EQ(again, touch);
    EXPECT_EQ(GetModuleHandleW(u"touch.dll"), touch);
    for (const char16_t* name : {u"phone.dll", u"cellcore.dll", u"coredll.dll", u"aygshell.dll"}) {
        HMODULE m = LoadLibraryW(name);
        EXPECT_NE(m, nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
        // Cleared first, so an error left by an earlier call can't pass for the one expected here.
        SetLastError(0);
        EXPECT_EQ(GetProcAddressW(m, u"NoSuchEntryPoint"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        // MAKEINTRESOURCEW puts the number itself in the pointer, so this is a lookup by ordinal
        // and not by text.
        EXPECT_EQ(GetProcAddressW(m, MAKEINTRESOURCEW(9999)), nullptr);
        EXPECT_TRUE(FreeLibrary(m));
    }
    // A system library's name in another folder is just a missing file.
    EXPECT_EQ(LoadLibraryW(u"\\Program Files\\touch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u"nosuchlibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u""), nullptr);

    // References count; the last free unloads and the handle goes stale.
    EXPECT_TRUE(FreeLibrary(touch));
    // Two loads made two references, so one is left here. GetModuleHandleW adds none, otherwise
    // the next free would not unload the library.
    EXPECT_EQ(GetModuleHandleW(u"touch.dll"), touch);
    EXPECT_TRUE(FreeLibrary(touch));
    EXPECT_EQ(GetModuleHandleW(u"touch.dll"), nullptr);
    EXPECT_FALSE(FreeLibrary(touch));
    EXPECT_EQ(GetProcAddressW(touch, u"TouchPanelEnable"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // A null name asks for the running program's own module, which is present without any load.
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
}

// Libraries in a private device root.
class WindowLibraryFile : public ::testing::Test {
protected:
    void write(const std::string& handheld, const std::string& bytes) {
        const std::filesystem::path target = root_.host_path(handheld);
        // The folders may not exist yet in the root; where they do, this does nothing.
        std::filesystem::create_directories(target.parent_path());
        FILE* f = std::fopen(target.c_str(), "wb");
        // ASSERT_NE returns from the function it stands in, so the helper has to be void, and a
        // failure here ends the helper but not the calling test.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
#ifdef TALKMESH_SAMPLE_LIBRARY
    // Copies the sample library under a handheld name.
    void put(const std::string& handheld) {
        const std::filesystem::path target = root_.host_path(handheld);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(TALKMESH_SAMPLE_LIBRARY, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
#endif
    // The reasons the library's entry point was called with, in order.
    std::vector<DWORD> entry_calls() {
        std::vector<DWORD> reasons;
        MSG m;
        // A window handle of -1 picks out messages posted to the thread with no window. The four
        // values from WM_APP cover the reasons 0 to 3, so WM_APP + 1 reads as 1,
        // DLL_PROCESS_ATTACH. PM_REMOVE empties the queue, so the next call returns just what came
        // since.
        while (PeekMessageW(&m, reinterpret_cast<HWND>(-1), WM_APP, WM_APP + 3, PM_REMOVE))
            reasons.push_back(m.message - WM_APP);
        return reasons;
    }
    test_support::TempDeviceRoot root_;
};

TEST_F(WindowLibraryFile, FileThatIsNoLibraryIsRefusedCleanly) {
    write("\\Windows\\Broken.dll", "not a library");
    EXPECT_EQ(LoadLibraryW(u"Broken.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    write("\\Windows\\Empty.dll", "");
    EXPECT_EQ(LoadLibraryW(u"\\Windows\\Empty.dll"), nullptr);
}

#ifdef TALKMESH_SAMPLE_LIBRARY

TEST_F(WindowLibraryFile, LibraryFromTheDeviceRootRunsItsEntryAndExportsByNameAndOrdinal) {
    put("\\Program Files\\Zarni\\Sample.dll");
    HMODULE m = LoadLibraryW(u"/program files/ZARNI/sample.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(entry_calls(), (std::vector<DWORD>{DLL_PROCESS_ATTACH}));
    // The first path differs in slashes and case yet names the same file. The second load
    // therefore returns the same handle, adds a reference and does not run the entry point again.
    EXPECT_EQ(LoadLibraryW(u"\\Program Files\\Zarni\\Sample.dll"), m);
    EXPECT_TRUE(entry_calls().empty());

    // FARPROC has another signature, so the address passes through the generic void (*)() and is
    // cast to the function's real type before the call.
    auto add = reinterpret_cast<int (*)(int, int)>(
        reinterpret_cast<void (*)()>(GetProcAddressW(m, u"SampleAdd")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    auto by_ordinal = reinterpret_cast<int (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddressW(m, MAKEINTRESOURCEW(240))));
    ASSERT_NE(by_ordinal, nullptr);
    EXPECT_EQ(by_ordinal(), 240);
    // The ordinal and the name must lead to the same address, not just to functions that behave
    // alike.
    EXPECT_EQ(reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(by_ordinal)),
              GetProcAddressW(m, u"ordinal_240"));
    EXPECT_EQ(GetProcAddressW(m, MAKEINTRESOURCEW(241)), nullptr);
    // A name with a letter outside ASCII must find nothing and not be narrowed into some exported
    // name.
    EXPECT_EQ(GetProcAddressW(m, u"Sample\u00C4dd"), nullptr);

    EXPECT_TRUE(FreeLibrary(m));
    // One of the two references is left, so detach must wait for the next free. The third free
    // finds a stale handle and fails.
    EXPECT_TRUE(entry_calls().empty());
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(entry_calls(), (std::vector<DWORD>{DLL_PROCESS_DETACH}));
    EXPECT_FALSE(FreeLibrary(m));
}

TEST_F(WindowLibraryFile, BareNameIsFoundInTheWindowsFolder) {
    put("\\Windows\\Extra.dll");
    HMODULE m = LoadLibraryW(u"extra");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetProcAddressW(m, u"SampleAdd"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"\\Windows\\Extra.dll"), m);
    FreeLibrary(m);
    // Takes the attach and detach reasons off the queue, so they are not left for a later reader
    // on this thread.
    entry_calls();
}

TEST_F(WindowLibraryFile, EntryPointRefusingTheLoadFailsIt) {
    put("\\Windows\\Refuse.dll");
    setenv("SAMPLE_LIBRARY_REFUSE", "1", 1);
    HMODULE m = LoadLibraryW(u"\\Windows\\Refuse.dll");
    // The variable is set just around the load, so no later load is refused because of it. The
    // result is checked after this line so that a failed check can't leave it set.
    unsetenv("SAMPLE_LIBRARY_REFUSE");
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
    // A refused load must leave no module behind that could be found by name.
    EXPECT_EQ(GetModuleHandleW(u"\\Windows\\Refuse.dll"), nullptr);
}

#endif

} // namespace
