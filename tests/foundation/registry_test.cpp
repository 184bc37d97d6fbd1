/*
 * Checks the registry helpers that take a path or an open key, on a database held in a temporary
 * device root. Values are written through the helpers or, where a test needs an unusual type or
 * size, through the native calls, and are then read back by path and by handle. Output variables
 * are loaded with marker values first, so a refused read can be seen to leave them alone. The last
 * tests cover a long-lived poll, the order of subkeys, and several processes that share one
 * database through fork.
 */
#include "foundation/registry.h"
#include "tests/support/temp_device_root.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace os;

const char16_t* const kKey = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh";

TEST(RegistryValues, TypesRoundTripAndOtherTypesAreRefused) {
    test_support::TempDeviceRoot root;
    ASSERT_TRUE(reg_write_string(kKey, u"Language", u"English"));
    ASSERT_TRUE(reg_write_dword(kKey, u"MagicEnable", 1));
    std::u16string text = u"old";
    DWORD value = 99;
    // Value names are matched without regard to case, and the read below shows the same for key
    // names.
    EXPECT_TRUE(reg_read_string(kKey, u"language", text));
    EXPECT_EQ(text, u"English");
    EXPECT_TRUE(
        reg_read_dword(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\zarni\\TALKMESH", u"MagicEnable", value));
    EXPECT_EQ(value, 1u);
    bool flag = false;
    EXPECT_TRUE(reg_read_bool(kKey, u"MagicEnable", &flag));
    EXPECT_TRUE(flag);
    // With a null target the call only tells whether the value can be read.
    EXPECT_TRUE(reg_read_bool(kKey, u"MagicEnable", nullptr));

    // A DWORD stored as text, and text stored as a DWORD, are not read.
    value = 5;
    text = u"keep";
    // The types are crossed on purpose. The markers 5 and "keep" must survive, because a caller
    // may have put its default there.
    EXPECT_FALSE(reg_read_dword(kKey, u"Language", value));
    EXPECT_FALSE(reg_read_string(kKey, u"MagicEnable", text));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(text, u"keep");

    // An empty string stores its terminator; a one-byte binary value reads as empty text.
    ASSERT_TRUE(reg_write_string(kKey, u"Empty", u""));
    text = u"x";
    EXPECT_TRUE(reg_read_string(kKey, u"Empty", text));
    EXPECT_EQ(text, u"");
    RegKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Talkmesh", 0, KEY_ALL_ACCESS,
                            key.out()),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no data buffer the call gives just the type and size. The size of 2 is one char16_t,
    // the terminator alone.
    RegQueryValueExW(key.get(), u"Empty", nullptr, &type, nullptr, &size);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 2u);
    const BYTE one = 7;
    RegSetValueExW(key.get(), u"Bin", 0, REG_BINARY, &one, 1);
    text = u"x";
    EXPECT_TRUE(reg_read_string(kKey, u"Bin", text));
    EXPECT_EQ(text, u"");
}

TEST(RegistryValues, StringsWithOddByteCountsAreTerminatedByCharacters) {
    test_support::TempDeviceRoot root;
    RegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Odd", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    // Five bytes: two characters and half of a third, without a terminator.
    const char16_t raw[3] = {u'a', u'b', u'c'};
    // The bytes are those of "a" and "b" and the first byte of "c".
    RegSetValueExW(key.get(), u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 5);
    std::u16string text;
    EXPECT_TRUE(reg_read_string(u"HKEY_CURRENT_USER\\Odd", u"Text", text));
    EXPECT_EQ(text.substr(0, 2), u"ab");
    // The half character may be returned as a character or left out. What must not happen is
    // reading on past the stored data.
    EXPECT_LE(text.size(), 3u);
}

// Short and long texts, with and without their terminator, around every buffer size a reader
// might try first.
TEST(RegistryValues, TextsOfAnyLengthReadWhole) {
    test_support::TempDeviceRoot root;
    RegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Texts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    // The lengths sit on both sides of powers of two, in characters and in bytes: 63 characters
    // with a terminator and 64 without both take 128 bytes.
    for (std::size_t length : {1, 7, 8, 31, 32, 62, 63, 64, 65, 127, 128, 300, 5000}) {
        for (bool terminated : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + (terminated ? " terminated" : " bare"));
            std::u16string written;
            // The letters run through the alphabet, so text that is cut, shifted or repeated would
            // differ from what was written.
            for (std::size_t i = 0; i < length; ++i)
                written += char16_t(u'a' + i % 26);
            // Seven characters give 16 bytes with the terminator and 14 without. The reader must
            // return the same seven either way.
            const DWORD bytes = DWORD((length + (terminated ? 1 : 0)) * sizeof(char16_t));
            ASSERT_EQ(RegSetValueExW(key.get(), u"Text", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(written.c_str()), bytes),
                      ERROR_SUCCESS);
            std::u16string text = u"old";
            EXPECT_TRUE(reg_read_string(key.get(), u"Text", text));
            EXPECT_EQ(text, written);
            text = u"old";
            EXPECT_TRUE(reg_read_string(u"HKEY_CURRENT_USER\\Texts", u"Text", text));
            EXPECT_EQ(text, written);
        }
    }
    // Binary data of any length is no text.
    const std::vector<BYTE> data(200, 0x41);
    // These sizes start at two bytes; the single binary byte in the first test is the case that
    // reads as empty text.
    for (DWORD size : {2u, 126u, 128u, 200u}) {
        SCOPED_TRACE(size);
        RegSetValueExW(key.get(), u"Bin", 0, REG_BINARY, data.data(), size);
        std::u16string text = u"keep";
        EXPECT_FALSE(reg_read_string(key.get(), u"Bin", text));
        EXPECT_EQ(text, u"keep");
    }
}

TEST(RegistryKeys, ReadingCreatesTheKeyAndUnknownRootsFail) {
    test_support::TempDeviceRoot root;
    DWORD value = 0;
    // The value does not exist, so the read fails, yet the key is left behind, as the listing on
    // the next line shows.
    EXPECT_FALSE(reg_read_dword(u"HKEY_CURRENT_USER\\Software\\New", u"x", value));
    EXPECT_EQ(reg_subkeys(u"HKEY_CURRENT_USER\\Software"), std::vector<std::u16string>{u"New"});

    EXPECT_FALSE(reg_write_dword(u"HKEY_CURRENT_CONFIG\\x", u"v", 1));
    EXPECT_FALSE(reg_read_dword(u"HKEY_CURRENT_CONFIG\\x", u"v", value));
    EXPECT_TRUE(reg_subkeys(u"HKEY_CURRENT_CONFIG\\x").empty());
    EXPECT_TRUE(reg_subkeys(u"HKEY_LOCAL_MACHINE\\Missing").empty());

    // A bare root name addresses the root itself.
    EXPECT_TRUE(reg_write_dword(u"HKEY_USERS", u"Top", 3));
    EXPECT_TRUE(reg_read_dword(u"HKEY_USERS", u"Top", value));
    EXPECT_EQ(value, 3u);
    HKEY r = nullptr;
    // The part below the root is returned and the root's handle is put into r. A name without a
    // backslash leaves nothing below the root, so the result is empty.
    EXPECT_EQ(reg_split_root(u"HKEY_USERS", r), u"");
    EXPECT_EQ(r, HKEY_USERS);
    EXPECT_EQ(reg_split_root(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys", r),
              u"SOFTWARE\\Microsoft\\Shell\\Keys");
    EXPECT_EQ(r, HKEY_LOCAL_MACHINE);
}

TEST(RegistryKeys, AKeyOpenedOnceReadsAsThePathDoesAndSeesLaterWrites) {
    test_support::TempDeviceRoot root;
    ASSERT_TRUE(reg_write_string(kKey, u"Language", u"English"));
    ASSERT_TRUE(reg_write_dword(kKey, u"MagicEnable", 1));
    RegKey key;
    // This handle stays open for the rest of the test, so the later reads show whether it follows
    // changes made elsewhere.
    ASSERT_TRUE(reg_open_for_reading(kKey, key));
    std::u16string text;
    DWORD value = 0;
    bool flag = false;
    EXPECT_TRUE(reg_read_string(key.get(), u"LANGUAGE", text));
    EXPECT_EQ(text, u"English");
    EXPECT_TRUE(reg_read_dword(key.get(), u"MagicEnable", value));
    EXPECT_EQ(value, 1u);
    // Other types, missing values and no key at all leave what the caller had.
    value = 5;
    text = u"keep";
    flag = true;
    EXPECT_FALSE(reg_read_dword(key.get(), u"Language", value));
    EXPECT_FALSE(reg_read_string(key.get(), u"MagicEnable", text));
    EXPECT_FALSE(reg_read_bool(key.get(), u"Missing", &flag));
    // A null handle must fail like a missing value and leave the flag alone.
    EXPECT_FALSE(reg_read_bool(nullptr, u"MagicEnable", &flag));
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(text, u"keep");
    EXPECT_TRUE(flag);
    // A DWORD is four bytes of type REG_DWORD: anything else is refused, by handle and by path.
    struct Odd {
        const char16_t* name;
        DWORD type;
        DWORD size;
    };
    // Eight bytes are enough for the largest size in the table below.
    const BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The odd values are written through a second handle, so key reads changes it did not make
    // itself.
    RegKey writer;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Talkmesh", 0, KEY_ALL_ACCESS,
                            writer.out()),
              ERROR_SUCCESS);
    // Each entry breaks one half of the rule: three have the right type but 2, 8 or 0 bytes, and
    // "Binary" has four bytes of the wrong type.
    for (const Odd& odd : {Odd{u"Short", REG_DWORD, 2}, Odd{u"Long", REG_DWORD, 8},
                           Odd{u"Binary", REG_BINARY, 4}, Odd{u"Empty", REG_DWORD, 0}}) {
        SCOPED_TRACE(
            std::string(odd.name, odd.name + std::char_traits<char16_t>::length(odd.name)));
        ASSERT_EQ(RegSetValueExW(writer.get(), odd.name, 0, odd.type, bytes, odd.size),
                  ERROR_SUCCESS);
        value = 5;
        EXPECT_FALSE(reg_read_dword(key.get(), odd.name, value));
        EXPECT_FALSE(reg_read_dword(kKey, odd.name, value));
        EXPECT_EQ(value, 5u);
    }
    // A value written after the key was opened is read through it.
    ASSERT_TRUE(reg_write_dword(kKey, u"MagicEnable", 0));
    // The flag is still true from the failed reads above, so false can only come from the new
    // value.
    EXPECT_TRUE(reg_read_bool(key.get(), u"MagicEnable", &flag));
    EXPECT_FALSE(flag);

    // Opening creates a missing key, as the reads by path do; an unknown root opens nothing.
    RegKey fresh;
    EXPECT_TRUE(reg_open_for_reading(u"HKEY_CURRENT_USER\\Software\\Fresh", fresh));
    EXPECT_EQ(reg_subkeys(u"HKEY_CURRENT_USER\\Software"), std::vector<std::u16string>{u"Fresh"});
    RegKey none;
    EXPECT_FALSE(reg_open_for_reading(u"HKEY_CURRENT_CONFIG\\x", none));
    // A failed open must leave the RegKey empty.
    EXPECT_EQ(none.get(), nullptr);
}

TEST(RegistryKeys, APollReadsEachChangeAndFindsItsKeyMadeAgain) {
    test_support::TempDeviceRoot root;
    const std::u16string phone = u"HKEY_LOCAL_MACHINE\\System\\State\\Phone";
    // The assertion inside a lambda leaves only the lambda when it fails; the test itself goes on
    // to the next check.
    const auto remove_key = [] {
        ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\State\\Phone"), ERROR_SUCCESS);
    };
    // One poll serves all steps. Whatever it keeps between reads must not hide a change or tie it
    // to a key that has been deleted.
    RegDwordPoll poll(phone, u"Active Call Count");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool read;
        DWORD value; // what the read gives; when it fails, the caller's 7 stays
    };
    // The steps build on one another and must keep their order: a deletion needs a key left by the
    // steps before it, and the write by another process starts from a key that was just deleted.
    const Step steps[] = {
        {"no value yet", [] {}, false, 7},
        {"written", [&] { reg_write_dword(phone, u"Active Call Count", 1); }, true, 1},
        {"written again", [&] { reg_write_dword(phone, u"Active Call Count", 0); }, true, 0},
        {"another type", [&] { reg_write_string(phone, u"Active Call Count", u"2"); }, false, 7},
        {"key deleted and made again",
         [&] {
             remove_key();
             reg_write_dword(phone, u"Active Call Count", 3);
         },
         true, 3},
        {"key deleted", remove_key, false, 7},
        {"written by another process",
         [&] {
             // The child leaves through _exit, so it runs neither the remaining tests nor the
             // destructor of the root that the parent still uses. Its exit code carries the result
             // of the write.
             const pid_t child = fork();
             if (child == 0)
                 _exit(reg_write_dword(phone, u"Active Call Count", 4) ? 0 : 1);
             int status = 0;
             // Waiting here makes sure the write is finished before the poll reads.
             ASSERT_EQ(waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         },
         true, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // No step stores 7, so finding it afterwards proves that the read left the variable
        // untouched.
        DWORD value = 7;
        EXPECT_EQ(poll.read(value), step.read);
        EXPECT_EQ(value, step.value);
        // The path read agrees.
        DWORD by_path = 7;
        EXPECT_EQ(reg_read_dword(phone, u"Active Call Count", by_path), step.read);
        EXPECT_EQ(by_path, step.value);
    }
}

TEST(RegistryKeys, SubkeysAreListedInCreationOrder) {
    test_support::TempDeviceRoot root;
    // Writing a value creates its key, so the order of this loop is the creation order the listing
    // must keep.
    for (const char16_t* name : {u"40C1", u"40C2", u"40C3"})
        reg_write_dword(std::u16string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys\\") +
                            name,
                        u"Flags", 1);
    EXPECT_EQ(reg_subkeys(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shell\\Keys"),
              (std::vector<std::u16string>{u"40C1", u"40C2", u"40C3"}));
}

// Two children write 100 values each into one key. An update that wrote back an old copy of the
// database would drop values of the other child, and the parent would miss them at the end.
TEST(RegistryProcesses, TwoProcessesWritingAtOnceLoseNothing) {
    test_support::TempDeviceRoot root;
    reg_write_dword(kKey, u"Start", 1); // the database exists before the children start
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        if (children[c] == 0) {
            // A failed expectation in the child would not reach the parent's report, so failures
            // are gathered here and handed over as the exit code.
            bool ok = true;
            for (int i = 0; i < 100; ++i) {
                // Child 1 at i = 42 writes "vb42". The letter keeps the names of the two children
                // apart, so neither overwrites the other.
                std::u16string name = u"v" + std::u16string(1, char16_t(u'a' + c)) +
                                      std::u16string(1, char16_t(u'0' + i / 10)) +
                                      std::u16string(1, char16_t(u'0' + i % 10));
                ok &= reg_write_dword(kKey, name, DWORD(i));
                DWORD back = 0;
                // The value is read back at once, while the other child may be writing.
                ok &= reg_read_dword(kKey, name, back) && back == DWORD(i);
            }
            _exit(ok ? 0 : 1);
        }
    }
    // Both children must have ended before the values are counted below.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i) {
            std::u16string name = u"v" + std::u16string(1, char16_t(u'a' + c)) +
                                  std::u16string(1, char16_t(u'0' + i / 10)) +
                                  std::u16string(1, char16_t(u'0' + i % 10));
            // Lies outside the stored range of 0 to 99, so it cannot pass for a value that was
            // read.
            DWORD value = 1000;
            ASSERT_TRUE(reg_read_dword(kKey, name, value));
            EXPECT_EQ(value, DWORD(i));
        }
}

} // namespace
