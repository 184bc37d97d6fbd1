/*
 * Exercises the registry calls against a device root that is made anew for each test, from values,
 * names, keys and enumeration through deletion, handles and access to damaged databases and
 * concurrent writers. Small helpers turn text and numbers into raw bytes, read values back as a
 * type with its bytes, and collect enumerated names, so that a test compares whole results. An
 * RAII wrapper owns the opened handles and keeps the status and disposition of the call that made
 * it. The tests for damage work on the database file itself, and those for concurrency share one
 * writer routine between processes and threads.
 */
#include "platform/registry.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The text's code units with the terminating zero, as the system stores a REG_SZ.
Bytes sz(std::u16string_view text) {
    // The buffer starts out zeroed and is one code unit longer than the text, so the copy leaves
    // the terminator in place: u"on" gives (2 + 1) * 2 = 6 bytes, of which 4 are copied.
    Bytes out((text.size() + 1) * 2, 0);
    std::memcpy(out.data(), text.data(), text.size() * 2);
    return out;
}

// The code units as given, without adding a terminator.
Bytes units(std::u16string_view text) {
    // The size counts bytes, two for a code unit: u"abc" becomes 6 bytes. Zeros inside the view
    // are kept, because the view's length decides and not a terminator.
    Bytes out(text.size() * 2);
    std::memcpy(out.data(), text.data(), out.size());
    return out;
}

// The four bytes keep the order they have in memory, which is also how the tests pass a DWORD to
// the registry directly, so both forms compare equal.
Bytes dword(DWORD value) {
    Bytes out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

// Equality covers the type and the exact bytes. Compared with an optional, an empty one differs
// from any Value, so a missing value is not mistaken for one with empty data.
struct Value {
    DWORD type;
    Bytes data;
    bool operator==(const Value&) const = default;
};

// Reads a value as the system does: a 1-byte probe, then a buffer of the size it reports.
std::optional<Value> read_value(HKEY key, const char16_t* name) {
    DWORD type = 0;
    BYTE probe = 0;
    // Goes in as the buffer's capacity and comes back as the length of the data: for a DWORD value
    // 1 goes in and 4 comes out, together with ERROR_MORE_DATA.
    DWORD size = 1;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, &probe, &size);
    // Data of zero or one byte fits the probe, so there is no second call; a size of 0 makes the
    // range, and with it the data, empty.
    if (rc == ERROR_SUCCESS)
        return Value{type, Bytes(&probe, &probe + size)};
    // Any other failure reads as "no value". A stale handle and an absent name look alike here, so
    // tests that care about the exact code call RegQueryValueExW themselves.
    if (rc != ERROR_MORE_DATA)
        return std::nullopt;
    Bytes data(size);
    DWORD second_size = size;
    // The second call must succeed with the size just reported. That holds as long as nobody
    // changes the value between the two calls, so use this helper where no other writer is busy
    // with the same value.
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, data.data(), &second_size),
              ERROR_SUCCESS);
    EXPECT_EQ(second_size, size);
    return Value{type, data};
}

// Empty data goes through as size 0, where the vector's pointer may be null. That is accepted,
// unlike a null pointer with a size above zero.
LONG write_value(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(key, name, 0, type, data.data(), DWORD(data.size()));
}

LONG write_dword(HKEY key, const char16_t* name, DWORD value) {
    return write_value(key, name, REG_DWORD, dword(value));
}

// An open key that closes itself.
class Key {
public:
    // Leaves the handle null and the status at a failure code, so an object that open() has not
    // yet filled in does not pass for an opened key.
    Key() = default;
    Key(HKEY base, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
        // Creates whatever part of the path is missing and records in the disposition whether the
        // key is new. A failure is reported but does not stop the test, so calls that are meant to
        // fail go to the API directly.
        status = RegCreateKeyExW(base, path, 0, nullptr, 0, access, nullptr, &handle, &disposition);
        EXPECT_EQ(status, ERROR_SUCCESS);
    }
    // Unlike the constructor, this creates nothing and expects nothing: the caller checks the
    // status. The disposition stays 0, since RegOpenKeyExW does not report one.
    static Key open(HKEY base, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
        Key key;
        key.status = RegOpenKeyExW(base, path, 0, access, &key.handle);
        return key;
    }
    // Emptying the source leaves one owner, so the handle is closed once. Declaring this
    // constructor also removes copying, which would otherwise close the same handle twice.
    Key(Key&& other) noexcept
        : status(other.status), disposition(other.disposition), handle(other.handle) {
        other.handle = nullptr;
    }
    ~Key() {
        if (handle)
            RegCloseKey(handle);
    }
    // Lets a Key stand wherever an HKEY is expected, also as the base of another Key. A temporary
    // passed to a call lives until the full expression ends, so its handle is still open while the
    // call runs.
    operator HKEY() const { return handle; }

    LONG status = ERROR_INVALID_FUNCTION;
    DWORD disposition = 0;
    HKEY handle = nullptr;
};

// Walks the indexes from 0 until the first failure, which must be ERROR_NO_MORE_ITEMS. The order
// of the result is the order of enumeration, and tests rely on it.
std::vector<std::u16string> subkeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // Set again on each turn, because the call replaces the capacity with the length of the
        // name. 256 units hold the longest key name, 255 units, and its terminator.
        DWORD size = 256;
        LONG rc = RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            return names;
        }
        names.emplace_back(name, size);
    }
}

// The counterpart of subkeys() for values. Names of up to 255 units fit; a longer one, which the
// registry accepts for values, would end the list early and fail the expectation.
std::vector<std::u16string> value_names(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD size = 256;
        LONG rc = RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            return names;
        }
        names.emplace_back(name, size);
    }
}

using Names = std::vector<std::u16string>;

// The root is a member, so it exists before a test's body runs and outlives the body's local keys,
// which close their handles while the database is still in place.
class RegistryApiTest : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

// These fixtures add nothing of their own; they group the tests into suites that can be filtered
// by name.
class RegistryApiValues : public RegistryApiTest {};
class RegistryApiQuery : public RegistryApiTest {};
class RegistryApiNames : public RegistryApiTest {};
class RegistryApiKeys : public RegistryApiTest {};
class RegistryApiEnum : public RegistryApiTest {};
class RegistryApiDelete : public RegistryApiTest {};
class RegistryApiHandles : public RegistryApiTest {};
class RegistryApiAccess : public RegistryApiTest {};

// ---- values ----

TEST_F(RegistryApiValues, EveryTypeRoundTripsExactlyTheBytesGiven) {
    struct Case {
        const char16_t* name;
        DWORD type;
        Bytes data;
    };
    // The data is kept as raw bytes whatever the type says: a string without its terminator stays
    // that way, and an unknown type number comes back unchanged. The multi-string needs its
    // explicit length of 9 units, since a view made from the literal alone would end at the first
    // zero.
    const Case cases[] = {
        {u"string", REG_SZ, sz(u"Talkmesh")},
        {u"string without terminator", REG_SZ, units(u"abc")},
        {u"empty string", REG_SZ, sz(u"")},
        {u"expandable string", REG_EXPAND_SZ, sz(u"%windows%\\x")},
        {u"multi-string", REG_MULTI_SZ, units(std::u16string_view(u"one\0two\0\0", 9))},
        {u"binary with zeros", REG_BINARY, {0, 1, 0, 255, 0}},
        {u"dword", REG_DWORD, dword(0xDEADBEEF)},
        {u"empty", REG_NONE, {}},
        {u"unknown type", 0x12345678, {9, 8, 7}},
    };
    Key key(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Types");
    // Everything is written before the first read, so a value that disturbed another one would
    // show up below.
    for (const Case& c : cases)
        ASSERT_EQ(write_value(key, c.name, c.type, c.data), ERROR_SUCCESS);

    Key reopened(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Types", KEY_READ);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(read_value(key, c.name), (Value{c.type, c.data}));
        EXPECT_EQ(read_value(reopened, c.name), (Value{c.type, c.data}));
    }
    // Another thread reads through its own connection, with the same handle.
    std::thread([&] {
        for (const Case& c : cases)
            EXPECT_EQ(read_value(reopened, c.name), (Value{c.type, c.data}));
    }).join();
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// The data shrinks and grows under one name, from 4 bytes to 6 and then to none, so leftovers of
// an earlier type or length would be visible. The name must still be listed once.
TEST_F(RegistryApiValues, OverwritingReplacesTypeAndData) {
    Key key(HKEY_CURRENT_USER, u"Software\\Zarni");
    ASSERT_EQ(write_dword(key, u"Log", 1), ERROR_SUCCESS);
    ASSERT_EQ(write_value(key, u"Log", REG_SZ, sz(u"on")), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, u"Log"), (Value{REG_SZ, sz(u"on")}));
    ASSERT_EQ(write_value(key, u"Log", REG_BINARY, {}), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, u"Log"), (Value{REG_BINARY, {}}));
    EXPECT_EQ(value_names(key), Names{u"Log"});
}

TEST_F(RegistryApiValues, ValuesUpToOneMebibyteAreKeptAndLargerOnesRefused) {
    Key key(HKEY_LOCAL_MACHINE, u"Big");
    // 1 << 20 is 1,048,576 bytes, the largest size accepted. The pattern i * 7, cut to a byte,
    // runs through all 256 byte values before it repeats (index 37 gives 259 - 256 = 3), so lost
    // or shifted data would not compare equal.
    Bytes largest(1u << 20);
    for (std::size_t i = 0; i < largest.size(); ++i)
        largest[i] = BYTE(i * 7);
    ASSERT_EQ(write_value(key, u"largest", REG_BINARY, largest), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, u"largest"), (Value{REG_BINARY, largest}));

    // One byte over the limit is enough to be refused, and the refused write must not leave a
    // value behind, not even a shortened one.
    Bytes too_large(largest.size() + 1);
    EXPECT_EQ(write_value(key, u"too large", REG_BINARY, too_large), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(read_value(key, u"too large"), std::nullopt);
    // Data with a size but no bytes is refused, not read from a null pointer.
    EXPECT_EQ(RegSetValueExW(key, u"none", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

// Writes under one spelling are read back under the other, in both directions. Enumeration shows a
// single entry with an empty name, and after the delete by null nothing is left for the delete by
// empty name.
TEST_F(RegistryApiValues, DefaultValueIsNamedByNullOrEmpty) {
    Key key(HKEY_CLASSES_ROOT, u".wav");
    ASSERT_EQ(write_value(key, nullptr, REG_SZ, sz(u"wavfile")), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, u""), (Value{REG_SZ, sz(u"wavfile")}));
    ASSERT_EQ(write_value(key, u"", REG_SZ, sz(u"sound")), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, nullptr), (Value{REG_SZ, sz(u"sound")}));
    EXPECT_EQ(value_names(key), Names{u""});
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, u""), std::nullopt);
    EXPECT_EQ(RegDeleteValueW(key, u""), ERROR_FILE_NOT_FOUND);
}

// ---- the two-step query ----

TEST_F(RegistryApiQuery, SmallBufferGivesMoreDataWithTheTypeAndTheSizeNeeded) {
    // The capacity is what the caller claims to have room for, and the expected result follows
    // from it: 4 bytes of data fail with capacity 3 and succeed with capacity 4.
    struct Case {
        const char* label;
        DWORD type;
        Bytes data;
        DWORD capacity;
        LONG expected;
    };
    const Case cases[] = {
        {"string, 1-byte probe", REG_SZ, sz(u"Zarni"), 1, ERROR_MORE_DATA},
        {"dword, 1-byte probe", REG_DWORD, dword(7), 1, ERROR_MORE_DATA},
        {"dword, 3 bytes", REG_DWORD, dword(7), 3, ERROR_MORE_DATA},
        {"dword, exact", REG_DWORD, dword(7), 4, ERROR_SUCCESS},
        {"string, larger buffer", REG_SZ, sz(u"Zarni"), 64, ERROR_SUCCESS},
        {"one byte, 1-byte probe", REG_BINARY, {42}, 1, ERROR_SUCCESS},
        {"empty, 1-byte probe", REG_BINARY, {}, 1, ERROR_SUCCESS},
    };
    Key key(HKEY_CURRENT_USER, u"Query");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(write_value(key, u"v", c.type, c.data), ERROR_SUCCESS);
        // Eight bytes of 0xCC follow the claimed capacity. With capacity 3 the buffer has 11
        // bytes, and as the DWORD does not fit, all 11 must still be 0xCC afterwards.
        Bytes buffer(c.capacity + 8, 0xCC);
        DWORD type = 0xFFFF;
        DWORD size = c.capacity;
        EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, buffer.data(), &size), c.expected);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        // Data is delivered whole or not at all: on ERROR_MORE_DATA no byte may be written, not
        // even the part that would have fitted.
        std::size_t written = c.expected == ERROR_SUCCESS ? c.data.size() : 0;
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.begin() + written, buffer.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + written, buffer.end(), [](BYTE b) {
            return b == 0xCC;
        })) << "wrote past the value or into a buffer too small";

        // Without a buffer only the type and size are reported.
        type = 0xFFFF;
        // An odd number shows that the size is purely an output when there is no buffer; it is
        // replaced by the length of the data.
        size = 12345;
        EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
    }
}

TEST_F(RegistryApiQuery, MissingValueIsNotFoundAndDataWithoutASizeIsRefused) {
    Key key(HKEY_CURRENT_USER, u"Query");
    DWORD type = 0, size = 4;
    BYTE data[4];
    EXPECT_EQ(RegQueryValueExW(key, u"absent", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"absent", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(write_dword(key, u"present", 1), ERROR_SUCCESS);
    // With a buffer but no size the call cannot know how much it may write, so it is refused even
    // though the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"present", nullptr, &type, data, nullptr),
              ERROR_INVALID_PARAMETER);
    // With every output null the call still answers whether the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"present", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

// ---- names ----

TEST_F(RegistryApiNames, KeysAndValueNamesIgnoreCaseAndKeepTheCaseFirstGiven) {
    Key first(HKEY_LOCAL_MACHINE, u"Software\\Zarni\\Talkmesh");
    EXPECT_EQ(first.disposition, DWORD(REG_CREATED_NEW_KEY));
    Key second(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zarni\\TALKMESH");
    EXPECT_EQ(second.disposition, DWORD(REG_OPENED_EXISTING_KEY));
    ASSERT_EQ(write_dword(first, u"LogLevel", 1), ERROR_SUCCESS);
    // The write comes through another handle and another spelling, yet it must replace the first
    // value instead of adding a second one. The data changes while the stored name stays
    // "LogLevel".
    ASSERT_EQ(write_value(second, u"LOGLEVEL", REG_SZ, sz(u"x")), ERROR_SUCCESS);
    EXPECT_EQ(read_value(first, u"loglevel"), (Value{REG_SZ, sz(u"x")}));
    EXPECT_EQ(value_names(first), Names{u"LogLevel"});
    EXPECT_EQ(subkeys(Key(HKEY_LOCAL_MACHINE, u"software\\ZARNI")), Names{u"Talkmesh"});
    EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE), Names{u"Software"});
}

TEST_F(RegistryApiNames, CaseFoldingCoversLettersBeyondAscii) {
    struct Case {
        const char* label;
        const char16_t* given;
        const char16_t* other;
        bool same;
    };
    // Where a match is expected, the second spelling has the case of its letters switched. Folding
    // maps one letter to one letter, so the sharp s does not become "SS". '1' (0x31) and '!'
    // (0x21) differ by 0x20 just as 'a' and 'A' do, so folding by clearing that bit would wrongly
    // merge them.
    const Case cases[] = {
        {"Latin-1", u"\u00C4rger", u"\u00E4RGER", true},
        {"Latin Extended-A", u"\u0141\u00F3d\u017A", u"\u0142\u00D3D\u0179", true},
        {"Greek", u"\u03A9mega", u"\u03C9MEGA", true},
        {"Cyrillic", u"\u041F\u0440\u0438\u0432\u0435\u0442",
         u"\u043F\u0420\u0418\u0412\u0415\u0422", true},
        {"different letters", u"Stra\u00DFe", u"STRASSE", false},
        {"digits are not letters", u"Key1", u"Key!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each case, since the end of the loop deletes it with its contents.
        // Otherwise the names of earlier cases would turn up in the enumerations below.
        Key parent(HKEY_CURRENT_USER, u"Folding");
        Key given(parent, c.given);
        ASSERT_EQ(write_dword(parent, c.given, 1), ERROR_SUCCESS);
        Key other = Key::open(parent, c.other);
        EXPECT_EQ(other.status, c.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(read_value(parent, c.other).has_value(), c.same);
        EXPECT_EQ(subkeys(parent), Names{c.given});
        EXPECT_EQ(value_names(parent), Names{c.given});
        ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Folding"), ERROR_SUCCESS);
    }
}

TEST_F(RegistryApiNames, NamesBeyondTheHandheldsLimitsAreRefused) {
    Key parent(HKEY_CURRENT_USER, u"Limits");
    // Both are exactly at the limit and must be accepted; one more unit, 256 for a key and 16384
    // for a value, must be refused.
    const std::u16string longest_key(255, u'k'), longest_value(16383, u'v');
    EXPECT_EQ(Key(parent, longest_key.c_str()).status, ERROR_SUCCESS);
    EXPECT_EQ(write_dword(parent, longest_value.c_str(), 1), ERROR_SUCCESS);

    const std::u16string key_too_long = longest_key + u"k";
    // The call is made directly because the Key constructor expects success and would report the
    // intended refusal as a failure.
    HKEY out = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, key_too_long.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &out, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(write_dword(parent, (longest_value + u"v").c_str(), 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(subkeys(parent).size(), 1u);
}

// ---- keys ----

TEST_F(RegistryApiKeys, NullOrEmptySubKeyOpensTheKeyItself) {
    Key key(HKEY_LOCAL_MACHINE, u"Self");
    ASSERT_EQ(write_dword(key, u"v", 5), ERROR_SUCCESS);
    Key by_null = Key::open(key, nullptr);
    ASSERT_EQ(by_null.status, ERROR_SUCCESS);
    EXPECT_EQ(read_value(by_null, u"v"), (Value{REG_DWORD, dword(5)}));
    Key by_empty(key, u"");
    EXPECT_EQ(by_empty.disposition, DWORD(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(read_value(by_empty, u"v"), (Value{REG_DWORD, dword(5)}));

    // A root opened by an empty path is the root itself.
    Key root_key = Key::open(HKEY_CURRENT_USER, u"");
    ASSERT_EQ(root_key.status, ERROR_SUCCESS);
    ASSERT_EQ(write_dword(root_key, u"at root", 9), ERROR_SUCCESS);
    // The value written through the opened handle shows under the predefined root, and not under
    // another root, so the roots keep separate contents.
    EXPECT_EQ(read_value(HKEY_CURRENT_USER, u"at root"), (Value{REG_DWORD, dword(9)}));
    EXPECT_EQ(read_value(HKEY_LOCAL_MACHINE, u"at root"), std::nullopt);
}

TEST_F(RegistryApiKeys, OpenFailsForAMissingKeyWhileCreateMakesItEvenForReading) {
    Key missing = Key::open(HKEY_LOCAL_MACHINE, u"Software\\Missing");
    EXPECT_EQ(missing.status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.handle, nullptr);
    // A failed open must not leave behind the parents it passed on the way: "Software" does not
    // exist either.
    EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE), Names{});

    // The requested access limits what the new handle may do, not whether the key is created. Code
    // that asks for KEY_READ here can therefore still add keys to the registry.
    Key created(HKEY_LOCAL_MACHINE, u"Software\\Missing", KEY_READ);
    EXPECT_EQ(created.disposition, DWORD(REG_CREATED_NEW_KEY));
    EXPECT_EQ(read_value(created, u"Log"), std::nullopt);
    EXPECT_EQ(Key::open(HKEY_LOCAL_MACHINE, u"software\\missing").status, ERROR_SUCCESS);
}

// Opened again and again (as the programs' polls do), every spelling of a path still leads to its
// own key, and a key deleted meanwhile is missing at the next open.
TEST_F(RegistryApiKeys, RepeatedOpensFindTheKeyEverySpellingNames) {
    // Three of these paths spell "PairLeft" once the separators are dropped. Different numbers in
    // the keys reveal a lookup that joins the parts without keeping their boundaries.
    const struct {
        const char16_t* path;
        DWORD value;
    } keys[] = {
        {u"Software\\Pair\\Left", 1},
        {u"Software\\PairLeft", 2},
        {u"Software\\Pair", 3},
        {u"Software\\PairL\\eft", 4},
    };
    for (const auto& k : keys)
        ASSERT_EQ(write_dword(Key(HKEY_LOCAL_MACHINE, k.path), u"v", k.value), ERROR_SUCCESS);
    // Leading, doubled and trailing backslashes and the case of letters make no difference, so
    // each spelling must lead to the number stored under the plain path.
    const struct {
        const char16_t* path;
        DWORD value;
    } spellings[] = {
        {u"Software\\Pair\\Left", 1}, {u"\\software\\\\PAIR\\left\\", 1},
        {u"Software\\PairLeft", 2},   {u"SOFTWARE\\pairleft\\", 2},
        {u"Software\\Pair", 3},       {u"Software\\Pair\\", 3},
        {u"Software\\PairL\\eft", 4},
    };
    // The later rounds repeat opens that have already succeeded, so an answer remembered from an
    // earlier one has to be right as well.
    for (int round = 0; round < 3; ++round) {
        for (const auto& s : spellings) {
            SCOPED_TRACE(std::to_string(round) + " " + std::to_string(s.value));
            Key opened = Key::open(HKEY_LOCAL_MACHINE, s.path, KEY_READ);
            ASSERT_EQ(opened.status, ERROR_SUCCESS);
            EXPECT_EQ(read_value(opened, u"v"), (Value{REG_DWORD, dword(s.value)}));
            Key created(HKEY_LOCAL_MACHINE, s.path, KEY_READ);
            EXPECT_EQ(created.disposition, DWORD(REG_OPENED_EXISTING_KEY));
            EXPECT_EQ(read_value(created, u"v"), (Value{REG_DWORD, dword(s.value)}));
        }
        // The same keys reached by a relative path from an open handle must agree with the full
        // path from the root.
        Key software = Key::open(HKEY_LOCAL_MACHINE, u"Software", KEY_READ);
        EXPECT_EQ(read_value(Key::open(software, u"Pair\\Left", KEY_READ), u"v"),
                  (Value{REG_DWORD, dword(1)}));
        EXPECT_EQ(read_value(Key::open(software, u"Pair", KEY_READ), u"v"),
                  (Value{REG_DWORD, dword(3)}));
    }
    // Comes after the repeated opens on purpose: a remembered path must not bring back the deleted
    // key, and its parent keeps its own value 3.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Pair\\Left"), ERROR_SUCCESS);
    EXPECT_EQ(Key::open(HKEY_LOCAL_MACHINE, u"software\\pair\\left").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_value(Key::open(HKEY_LOCAL_MACHINE, u"Software\\Pair"), u"v"),
              (Value{REG_DWORD, dword(3)}));
}

// ---- enumeration ----

TEST_F(RegistryApiEnum, SubkeysComeInCreationOrderUntilNoMoreItems) {
    Key order(HKEY_LOCAL_MACHINE, u"Order");
    // The last path finds the existing "A" in spite of its case and adds "deep" below it, so
    // "Order" has three direct subkeys and not four. Each temporary Key closes its handle at once;
    // the keys remain.
    for (const char16_t* name : {u"b", u"A", u"c", u"a\\deep"})
        Key{order, name};
    EXPECT_EQ(subkeys(order), (Names{u"b", u"A", u"c"}));
    WCHAR name[8];
    DWORD size = 8;
    EXPECT_EQ(RegEnumKeyExW(order, 3, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyExW(order, 1000, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    // Removes "A" together with "deep". When the name is made again it is a new key and goes to
    // the end of the order.
    ASSERT_EQ(RegDeleteKeyW(order, u"a"), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(order), (Names{u"b", u"c"}));
    Key{order, u"A"};
    EXPECT_EQ(subkeys(order), (Names{u"b", u"c", u"A"}));
}

TEST_F(RegistryApiEnum, NameBufferMustHoldTheNameAndItsTerminator) {
    Key parent(HKEY_LOCAL_MACHINE, u"Names");
    Key{parent, u"Talkmesh"};
    ASSERT_EQ(write_dword(parent, u"Talkmesh", 1), ERROR_SUCCESS);
    struct Case {
        const char* label;
        bool value;
    };
    for (Case c : {Case{"subkey", false}, Case{"value", true}}) {
        SCOPED_TRACE(c.label);
        // Both calls follow the same rules for the name buffer, and the subkey and the value share
        // one name, so a single set of numbers checks both.
        auto enumerate = [&](WCHAR* name, DWORD* size) {
            return c.value
                       ? RegEnumValueW(parent, 0, name, size, nullptr, nullptr, nullptr, nullptr)
                       : RegEnumKeyExW(parent, 0, name, size, nullptr, nullptr, nullptr, nullptr);
        };
        WCHAR name[16];
        std::fill(std::begin(name), std::end(name), u'#');
        // "Talkmesh" has 8 units. Capacity 8 lacks room for the terminator, so the call fails and
        // reports 9; with capacity 9 it succeeds and reports 8, the length without the terminator.
        // The size thus counts differently on failure and on success.
        DWORD size = 8;
        EXPECT_EQ(enumerate(name, &size), ERROR_MORE_DATA);
        EXPECT_EQ(size, 9u);
        EXPECT_EQ(name[0], u'#');
        size = 9;
        ASSERT_EQ(enumerate(name, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(std::u16string(name), u"Talkmesh");
        // The terminator belongs at index 8, and the unit after it must be untouched.
        EXPECT_EQ(name[9], u'#');
        EXPECT_EQ(enumerate(nullptr, &size), ERROR_INVALID_PARAMETER);
    }
    // Filled beforehand, so that the empty class name and the size 0 are seen to be written by the
    // call and not left over.
    WCHAR class_name[4] = u"xyz";
    DWORD class_size = 4;
    FILETIME written{1, 1};
    WCHAR name[16];
    DWORD size = 16;
    ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &size, nullptr, class_name, &class_size, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(class_name[0], u'\0');
    EXPECT_EQ(class_size, 0u);
}

TEST_F(RegistryApiEnum, ValuesComeInCreationOrderAndOverwritingKeepsTheirPlace) {
    Key key(HKEY_CURRENT_USER, u"Values");
    for (const char16_t* name : {u"x", u"y", u"z"})
        ASSERT_EQ(write_dword(key, name, 1), ERROR_SUCCESS);
    // An overwrite in other case changes the data but neither the place nor the stored spelling;
    // deleting "y" and writing it again moves it to the end.
    ASSERT_EQ(write_dword(key, u"X", 2), ERROR_SUCCESS);
    EXPECT_EQ(value_names(key), (Names{u"x", u"y", u"z"}));
    ASSERT_EQ(RegDeleteValueW(key, u"Y"), ERROR_SUCCESS);
    EXPECT_EQ(value_names(key), (Names{u"x", u"z"}));
    ASSERT_EQ(write_value(key, u"y", REG_SZ, sz(u"back")), ERROR_SUCCESS);
    EXPECT_EQ(value_names(key), (Names{u"x", u"z", u"y"}));

    // Data too large for the buffer: ERROR_MORE_DATA with its type and size.
    WCHAR name[4];
    // The name fits, as "y" needs 2 of the 4 units, but "back" with its terminator takes (4 + 1) *
    // 2 = 10 bytes and there is room for 3. The type and the full size are reported all the same.
    DWORD name_size = 4, type = 0, data_size = 3;
    BYTE data[8] = {};
    EXPECT_EQ(RegEnumValueW(key, 2, name, &name_size, nullptr, &type, data, &data_size),
              ERROR_MORE_DATA);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(data_size, sz(u"back").size());
    // Both sizes were overwritten by the call before and must hold the capacities again.
    name_size = 4;
    data_size = 4;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &name_size, nullptr, &type, data, &data_size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(Bytes(data, data + data_size), dword(2));
    name_size = 4;
    EXPECT_EQ(RegEnumValueW(key, 3, name, &name_size, nullptr, &type, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

// ---- deleting ----

TEST_F(RegistryApiDelete, DeletingAKeyRemovesEverythingBelowItAndNothingElse) {
    // "ab" and "a2" begin with the same letter as the key deleted below. They would vanish as well
    // if the subtree were chosen by a prefix of the path without regard to where a name ends.
    for (const char16_t* path : {u"Tree\\a\\b\\c", u"Tree\\ab", u"Tree\\a2\\x"}) {
        Key key(HKEY_LOCAL_MACHINE, path);
        ASSERT_EQ(write_dword(key, u"v", 1), ERROR_SUCCESS);
    }
    ASSERT_EQ(write_dword(Key(HKEY_LOCAL_MACHINE, u"Tree\\a"), u"top", 1), ERROR_SUCCESS);

    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"TREE\\A"), ERROR_SUCCESS);
    for (const char16_t* gone : {u"Tree\\a", u"Tree\\a\\b", u"Tree\\a\\b\\c"})
        EXPECT_EQ(Key::open(HKEY_LOCAL_MACHINE, gone).status, ERROR_FILE_NOT_FOUND);
    Key tree(HKEY_LOCAL_MACHINE, u"Tree");
    EXPECT_EQ(subkeys(tree), (Names{u"ab", u"a2"}));
    EXPECT_EQ(read_value(Key(tree, u"ab"), u"v"), (Value{REG_DWORD, dword(1)}));
    EXPECT_EQ(read_value(Key(tree, u"a2\\x"), u"v"), (Value{REG_DWORD, dword(1)}));

    // Made again, the key starts empty: nothing of the old tree comes back.
    Key again(HKEY_LOCAL_MACHINE, u"Tree\\a\\b");
    EXPECT_EQ(again.disposition, DWORD(REG_CREATED_NEW_KEY));
    EXPECT_EQ(value_names(again), Names{});
    EXPECT_EQ(subkeys(again), Names{});
    EXPECT_EQ(value_names(Key(tree, u"a")), Names{});

    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Tree\\missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(tree, u"ab"), ERROR_SUCCESS);
    // "a" now follows "a2" because it was created again after the delete.
    EXPECT_EQ(subkeys(tree), (Names{u"a2", u"a"}));
}

TEST_F(RegistryApiDelete, RootsCannotBeDeleted) {
    ASSERT_EQ(write_dword(Key(HKEY_LOCAL_MACHINE, u"Software"), u"v", 1), ERROR_SUCCESS);
    // A handle opened with a null path names the root just as the predefined one does, so the
    // refusal has to depend on the key and not on the kind of handle.
    Key root_handle = Key::open(HKEY_LOCAL_MACHINE, nullptr);
    for (HKEY key : {HKEY_LOCAL_MACHINE, root_handle.handle}) {
        EXPECT_EQ(RegDeleteKeyW(key, u""), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteKeyW(key, nullptr), ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE), Names{u"Software"});
}

// ---- handles ----

TEST_F(RegistryApiHandles, KeyDeletedMeanwhileFailsEveryCallWithKeyDeleted) {
    // The handle is for a key below the one deleted, so this also checks that deleting a parent
    // reaches handles to its descendants.
    Key child(HKEY_LOCAL_MACHINE, u"Gone\\child");
    ASSERT_EQ(write_dword(child, u"v", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Gone"), ERROR_SUCCESS);
    // The same path made again is another key: the old handle stays stale.
    Key{HKEY_LOCAL_MACHINE, u"Gone\\child\\grandchild"};

    struct Case {
        const char* label;
        LONG (*call)(HKEY);
    };
    // If the handle were resolved again by its path, most of these calls would find the new key,
    // and opening or creating "grandchild" would succeed. ERROR_KEY_DELETED shows that the handle
    // belongs to the deleted key itself.
    const Case cases[] = {
        {"set value", [](HKEY k) { return write_dword(k, u"v", 2); }},
        {"query value",
         [](HKEY k) { return RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, nullptr); }},
        {"delete value", [](HKEY k) { return RegDeleteValueW(k, u"v"); }},
        {"enumerate keys",
         [](HKEY k) {
             WCHAR name[16];
             DWORD size = 16;
             return RegEnumKeyExW(k, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"enumerate values",
         [](HKEY k) {
             WCHAR name[16];
             DWORD size = 16;
             return RegEnumValueW(k, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"create subkey",
         [](HKEY k) {
             HKEY out;
             return RegCreateKeyExW(k, u"grandchild", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out,
                                    nullptr);
         }},
        {"open itself",
         [](HKEY k) {
             HKEY out;
             return RegOpenKeyExW(k, nullptr, 0, KEY_READ, &out);
         }},
        {"open subkey",
         [](HKEY k) {
             HKEY out;
             return RegOpenKeyExW(k, u"grandchild", 0, KEY_READ, &out);
         }},
        {"delete itself", [](HKEY k) { return RegDeleteKeyW(k, u""); }},
        {"flush", [](HKEY k) { return RegFlushKey(k); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.call(child), ERROR_KEY_DELETED);
    }
    // The new key still has its subkey, so "delete itself" through the stale handle did not touch
    // the key that now has the same path.
    EXPECT_EQ(subkeys(Key(HKEY_LOCAL_MACHINE, u"Gone\\child")), Names{u"grandchild"});
    // A stale handle can still be closed. Setting the member to null afterwards keeps the
    // destructor from closing it a second time.
    EXPECT_EQ(RegCloseKey(child.handle), ERROR_SUCCESS);
    child.handle = nullptr;
}

TEST_F(RegistryApiHandles, UnknownClosedAndForeignHandlesAreInvalid) {
    HKEY closed = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &closed, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    // A live handle of another kind of object, to show that registry calls check the kind and not
    // merely whether the handle exists.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const struct {
        const char* label;
        HKEY key;
    } cases[] = {
        {"closed key", closed},
        {"null", nullptr},
        {"never issued", reinterpret_cast<HKEY>(std::uintptr_t(0x7FF01234))},
        {"a root this platform lacks", reinterpret_cast<HKEY>(std::uintptr_t(0x80000005u))},
        {"an event", reinterpret_cast<HKEY>(event)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RegQueryValueExW(c.key, u"v", nullptr, nullptr, nullptr, nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(write_dword(c.key, u"v", 1), ERROR_INVALID_HANDLE);
        // Starts as a non-null pointer, so the check for null proves that the failing call clears
        // its output.
        HKEY out = reinterpret_cast<HKEY>(std::uintptr_t(1));
        EXPECT_EQ(RegOpenKeyExW(c.key, u"k", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(RegCloseKey(c.key), ERROR_INVALID_HANDLE);
    }
    // Closing a registry handle never closes another kind of object.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(CloseHandle(event));

    // Closing a predefined root reports success but has no effect: a write through the same root
    // works right after it.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
        EXPECT_EQ(write_dword(root, u"still open", 1), ERROR_SUCCESS);
    }
}

TEST_F(RegistryApiHandles, HandleKeepsItsDatabaseWhenTheDeviceRootChanges) {
    Key first(HKEY_LOCAL_MACHINE, u"Software");
    {
        // While this object lives the device root is another folder, so the same path leads to a
        // second, empty registry. When the scope ends the first root is in force again.
        test_support::TempDeviceRoot other;
        // The old handle goes on writing to the database it was opened in, while the key created
        // by path in the next statement lands in the new one. The two lists of names prove that
        // neither write strayed.
        ASSERT_EQ(write_dword(first, u"through handle", 1), ERROR_SUCCESS);
        ASSERT_EQ(write_dword(Key(HKEY_LOCAL_MACHINE, u"Software"), u"through root", 2),
                  ERROR_SUCCESS);
        EXPECT_EQ(value_names(Key(HKEY_LOCAL_MACHINE, u"Software")), Names{u"through root"});
    }
    EXPECT_EQ(value_names(Key(HKEY_LOCAL_MACHINE, u"Software")), Names{u"through handle"});
}

// ---- access ----

TEST_F(RegistryApiAccess, KeyOpenedForReadingRefusesEveryWrite) {
    {
        Key setup(HKEY_LOCAL_MACHINE, u"Settings\\Existing");
        ASSERT_EQ(write_dword(Key(HKEY_LOCAL_MACHINE, u"Settings"), u"v", 1), ERROR_SUCCESS);
    }
    Key opened = Key::open(HKEY_LOCAL_MACHINE, u"Settings", KEY_READ);
    ASSERT_EQ(opened.status, ERROR_SUCCESS);
    // Creating a key that already exists also yields a handle limited to the access asked for, so
    // both ways of getting a read-only handle go through the same writes.
    Key created(HKEY_LOCAL_MACHINE, u"Settings", KEY_READ);
    struct Case {
        const char* label;
        LONG (*call)(HKEY);
    };
    const Case writes[] = {
        {"set value", [](HKEY k) { return write_dword(k, u"v", 2); }},
        {"set new value", [](HKEY k) { return write_dword(k, u"w", 2); }},
        {"delete value", [](HKEY k) { return RegDeleteValueW(k, u"v"); }},
        {"create subkey",
         [](HKEY k) {
             HKEY out;
             return RegCreateKeyExW(k, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out,
                                    nullptr);
         }},
        {"delete subkey", [](HKEY k) { return RegDeleteKeyW(k, u"Existing"); }},
    };
    for (HKEY key : {opened.handle, created.handle}) {
        for (const Case& c : writes) {
            SCOPED_TRACE(c.label);
            EXPECT_EQ(c.call(key), ERROR_ACCESS_DENIED);
        }
        // After the refusals the contents must be unchanged: the old number 1, no value "w", no
        // subkey "New", and "Existing" still there.
        EXPECT_EQ(read_value(key, u"v"), (Value{REG_DWORD, dword(1)}));
        EXPECT_EQ(value_names(key), Names{u"v"});
        EXPECT_EQ(subkeys(key), Names{u"Existing"});
        // An existing subkey opens through a read-only key.
        EXPECT_EQ(Key(key, u"existing", KEY_READ).disposition, DWORD(REG_OPENED_EXISTING_KEY));
    }
    // Write access is what a writer asks for.
    Key writer = Key::open(HKEY_LOCAL_MACHINE, u"Settings", KEY_WRITE);
    EXPECT_EQ(write_dword(writer, u"v", 3), ERROR_SUCCESS);
    // The single right to enumerate subkeys is enough for listing them; full read access is not
    // required.
    Key enumerator = Key::open(HKEY_LOCAL_MACHINE, u"Settings", KEY_ENUMERATE_SUB_KEYS);
    EXPECT_EQ(subkeys(enumerator), Names{u"Existing"});
}

// ---- a damaged or unreadable database ----

class RegistryApiDamage : public RegistryApiTest {
protected:
    std::string database() const { return root.path() + "/.talkmesh/registry.db"; }
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes.
    // They have to go with it, or they would be left next to a file they do not belong to.
    // remove_all copes with a missing path and with a folder in the database's place.
    void remove_database() const {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove_all(database() + suffix);
    }
    // Creates the folder first, because a test may put its file there before any registry call has
    // made one.
    void replace_database(const std::string& content) {
        std::filesystem::create_directories(root.path() + "/.talkmesh");
        remove_database();
        std::ofstream(database(), std::ios::binary) << content;
    }
    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RegistryApiDamage, UnreadableDatabaseFailsEveryCallAndIsLeftAlone) {
    struct Case {
        const char* label;
        std::string content;
        bool directory;
    };
    // The explicit length of 16 keeps the zero byte that ends the SQLite header. With 4080 bytes
    // of filler the file is 4096 bytes long, so it opens like a database and fails further in.
    std::string header_then_garbage("SQLite format 3\0", 16);
    header_then_garbage += std::string(4080, '\x5A');
    const Case cases[] = {
        {"text", "this is not a database\n", false},
        {"database header with garbage", header_then_garbage, false},
        {"a folder in its place", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.directory) {
            remove_database();
            std::filesystem::create_directories(database());
        } else {
            replace_database(c.content);
        }

        HKEY key = reinterpret_cast<HKEY>(std::uintptr_t(1));
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zarni", 0, nullptr, 0, KEY_READ,
                                  nullptr, &key, nullptr),
                  ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"Log", nullptr, nullptr, nullptr, nullptr),
                  ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(write_dword(HKEY_CURRENT_USER, u"Log", 1), ERROR_REGISTRY_IO_FAILED);
        WCHAR name[16];
        DWORD size = 16;
        EXPECT_EQ(
            RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"x"), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_REGISTRY_IO_FAILED);
        if (!c.directory) {
            // The failed calls, a write and a delete among them, must leave the file byte for byte
            // as it was. A folder has no content to compare.
            EXPECT_EQ(read_file(database()), c.content);
        }

        // Once the file is gone the registry starts afresh; no failure is remembered.
        remove_database();
        EXPECT_EQ(write_dword(HKEY_CURRENT_USER, u"Log", 1), ERROR_SUCCESS);
        EXPECT_EQ(read_value(HKEY_CURRENT_USER, u"Log"), (Value{REG_DWORD, dword(1)}));
        remove_database();
    }
}

TEST_F(RegistryApiDamage, EmptyFileBecomesANewRegistry) {
    replace_database("");
    Key key(HKEY_CURRENT_USER, u"Software\\Zarni");
    EXPECT_EQ(key.disposition, DWORD(REG_CREATED_NEW_KEY));
    EXPECT_EQ(write_dword(key, u"Log", 1), ERROR_SUCCESS);
    EXPECT_EQ(read_value(key, u"Log"), (Value{REG_DWORD, dword(1)}));
}

// The usual way to replace a file whole: the database keeps its name throughout, yet the next call
// meets the new file, not the connection this thread had open on the old one.
TEST_F(RegistryApiDamage, DatabaseRenamedOverIsNoticedAtTheNextCall) {
    // The write and the read leave this thread with a working connection, which the replaced file
    // must not be answered from.
    ASSERT_EQ(write_dword(HKEY_CURRENT_USER, u"Log", 1), ERROR_SUCCESS);
    ASSERT_EQ(read_value(HKEY_CURRENT_USER, u"Log"), (Value{REG_DWORD, dword(1)}));
    // A page long, so that it is no empty database.
    const std::string content(4096, 'Z');
    std::ofstream(database() + ".new", std::ios::binary) << content;
    std::filesystem::rename(database() + ".new", database());
    // These side files belong to the old database and are removed so that only the new file is
    // judged.
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(database() + suffix);

    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"Log", nullptr, nullptr, nullptr, nullptr),
              ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(read_file(database()), content);
}

// ---- several writers at once ----

constexpr int kWriters = 4;
constexpr int kValuesEach = 200;

std::u16string value_name_of(int writer, int index) {
    std::string text = "w" + std::to_string(writer) + "-" + std::to_string(index);
    return std::u16string(text.begin(), text.end());
}

// Writes `kValuesEach` values of its own and reads the log switch in between, as every log line
// does; returns the number of failures.
int write_values(int writer) {
    // Failures are counted and returned instead of asserted, so that a forked child can pass the
    // outcome on through its exit status and a thread through a shared sum.
    int failures = 0;
    HKEY shared = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &shared, nullptr) != ERROR_SUCCESS)
        return 1;
    for (int i = 0; i < kValuesEach; ++i) {
        std::u16string name = value_name_of(writer, i);
        // Unique across writers while kValuesEach stays below 1000: writer 2 stores 2017 at index
        // 17. A value that came from another writer would therefore be recognised.
        DWORD value = DWORD(writer * 1000 + i);
        if (RegSetValueExW(shared, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                           4) != ERROR_SUCCESS)
            ++failures;
        HKEY log = nullptr;
        // Opened anew on every turn and created if missing, so the writers also race to create
        // this key while they add values to the other one.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Zarni", 0, nullptr, 0, KEY_READ, nullptr,
                            &log, nullptr) != ERROR_SUCCESS) {
            ++failures;
            continue;
        }
        DWORD type = 0, read = 0, size = 4;
        LONG rc =
            RegQueryValueExW(log, u"Log", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
        // No writer sets "Log", so "not found" is a normal answer here; anything else that is not
        // success counts as a failure.
        if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_SUCCESS)
            ++failures;
        RegCloseKey(log);
        // Every value written so far is there.
        std::u16string earlier = value_name_of(writer, i / 2);
        size = 4;
        if (RegQueryValueExW(shared, earlier.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
            read != DWORD(writer * 1000 + i / 2))
            ++failures;
    }
    RegCloseKey(shared);
    return failures;
}

void expect_every_value(int writers) {
    Key shared(HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_READ);
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < kValuesEach; ++i)
            ASSERT_EQ(read_value(shared, value_name_of(w, i).c_str()),
                      (Value{REG_DWORD, dword(DWORD(w * 1000 + i))}))
                << "writer " << w << " value " << i;
    // The reads above prove that nothing is missing; the count, 4 * 200 = 800 for four writers,
    // proves that nothing was added or stored twice. The single subkey shows that the racing
    // creates agreed on one key.
    EXPECT_EQ(value_names(shared).size(), std::size_t(writers * kValuesEach));
    EXPECT_EQ(subkeys(Key(HKEY_LOCAL_MACHINE, u"Software")), Names{u"Shared"});
}

// Processes start on a fresh database, so they also race to create its layout.
class RegistryApiProcesses : public RegistryApiTest {};

TEST_F(RegistryApiProcesses, WritersInSeveralProcessesLoseNothing) {
    std::vector<pid_t> children;
    // Starts at 1 because this process acts as writer 0 once the children are running. It makes no
    // registry call in this test before the forks.
    for (int w = 1; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // _exit ends the child without running destructors or exit handlers, so its copy of the
        // fixture does not tear down the root that the others are still using.
        if (pid == 0)
            _exit(write_values(w) == 0 ? 0 : 1);
        children.push_back(pid);
    }
    EXPECT_EQ(write_values(0), 0);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit status of its own, so both conditions are needed
        // for a pass.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    expect_every_value(kWriters);
}

class RegistryApiThreads : public RegistryApiTest {};

TEST_F(RegistryApiThreads, WritersInSeveralThreadsLoseNothing) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Each thread takes its writer number by value, as the loop variable changes while the threads
    // start, and adds its failures to the atomic sum.
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([w, &failures] { failures += write_values(w); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    expect_every_value(kWriters);
}

// A thread reads the same key and value over and over, as every log line reads the log switch;
// each change another thread makes in between shows at the next read.
TEST_F(RegistryApiThreads, RepeatedReadsSeeEveryChangeOfAnotherThread) {
    // Joins before it returns, so the change is complete when the next read starts, and a stale
    // answer cannot be put down to timing.
    const auto elsewhere = [](auto change) { std::thread(change).join(); };
    const auto log_switch = [] {
        Key key = Key::open(HKEY_CURRENT_USER, u"Software\\Zarni", KEY_READ);
        return key.status == ERROR_SUCCESS ? read_value(key, u"Log") : std::nullopt;
    };
    // Reads come in pairs so that the second can meet a remembered answer. Here that answer is
    // that the key does not exist, which must also give way once the key appears.
    EXPECT_EQ(log_switch(), std::nullopt);
    EXPECT_EQ(log_switch(), std::nullopt);
    elsewhere([] { write_dword(Key(HKEY_CURRENT_USER, u"Software\\Zarni"), u"Log", 1); });
    EXPECT_EQ(log_switch(), (Value{REG_DWORD, dword(1)}));
    EXPECT_EQ(log_switch(), (Value{REG_DWORD, dword(1)}));
    elsewhere([] { write_dword(Key(HKEY_CURRENT_USER, u"Software\\Zarni"), u"Log", 0); });
    EXPECT_EQ(log_switch(), (Value{REG_DWORD, dword(0)}));
    elsewhere([] { RegDeleteValueW(Key(HKEY_CURRENT_USER, u"Software\\Zarni"), u"Log"); });
    EXPECT_EQ(log_switch(), std::nullopt);
    elsewhere([] { write_dword(Key(HKEY_CURRENT_USER, u"Software\\Zarni"), u"Log", 7); });
    EXPECT_EQ(log_switch(), (Value{REG_DWORD, dword(7)}));
    // The key is deleted and made again between two reads. The path is the same but the key is
    // another one, so remembering which key the path led to would be as wrong as remembering the
    // value.
    elsewhere([] {
        RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Zarni");
        write_dword(Key(HKEY_CURRENT_USER, u"Software\\Zarni"), u"Log", 9);
    });
    EXPECT_EQ(log_switch(), (Value{REG_DWORD, dword(9)}));
    // This thread's own writes show as well.
    write_dword(Key(HKEY_CURRENT_USER, u"Software\\Zarni"), u"Log", 3);
    EXPECT_EQ(log_switch(), (Value{REG_DWORD, dword(3)}));
}

// Counts the descriptors of the whole process, not of one thread, whose link target starts with
// the folder's path. Linux lists them under /proc/self/fd.
int open_files_under(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error code keeps a descriptor that disappears during the walk from throwing; such an
        // entry is skipped.
        std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.rfind(folder, 0) == 0)
            ++count;
    }
    return count;
}

TEST_F(RegistryApiThreads, EndedThreadClosesItsDatabaseConnection) {
    std::mutex lock;
    std::condition_variable changed;
    bool opened = false, release = false;
    // The thread opens its connection by writing, reports that, and then stays alive until it is
    // released, so the connection can be observed while its thread still exists.
    std::thread reader([&] {
        EXPECT_EQ(write_dword(HKEY_CURRENT_USER, u"Log", 1), ERROR_SUCCESS);
        std::unique_lock<std::mutex> guard(lock);
        opened = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    {
        // The scope gives up the lock before the join. The reader needs it to return from its
        // wait, so joining while holding it would hang.
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return opened; });
        // Proves that the count does see the open connection; without this, the zero at the end
        // would say nothing.
        EXPECT_GT(open_files_under(root.path()), 0);
        release = true;
        changed.notify_all();
    }
    reader.join();
    // The main thread has made no registry call in this test, so whatever was open under the root
    // came from the reader and must have gone with it.
    EXPECT_EQ(open_files_under(root.path()), 0);
}

} // namespace
