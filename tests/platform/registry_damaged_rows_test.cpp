// The registry's store reading rows it did not write as it would: a damaged or hand-edited
// database gives each value's type and bytes as they are, and names of any length, never a crash
// or a read beyond a row.
#include "platform/registry.h"

#include "tests/platform/database_damage.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs SQL on the root's registry as another writer of the file would.
void damage(const std::string& root, const std::string& sql) {
    platform_test::run_damaging_sql(root + "/.talkmesh/registry.db", sql);
    // Every writer counts its change where the programs look before they ask the database.
    std::fstream changes(root + "/.talkmesh/registry.db-changes",
                         std::ios::in | std::ios::out | std::ios::binary);
    std::uint64_t count = 0;
    changes.read(reinterpret_cast<char*>(&count), sizeof count);
    ++count;
    changes.seekp(0);
    changes.write(reinterpret_cast<const char*>(&count), sizeof count);
    ASSERT_TRUE(changes.good());
}

TEST(RegistryDamagedRows, ValuesAreReadAsStoredWhateverTheirTypeAndData) {
    test_support::TempDeviceRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Damaged", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD four = 4;
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&four), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const struct {
        const char* set; // SQL for the value's columns
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"type = 4, data = x'0102'", REG_DWORD, {1, 2}},
        {"type = -1, data = x'01020304'", 0xFFFFFFFFu, {1, 2, 3, 4}},
        {"type = 1099511627780, data = x''", 4, {}},
        {"type = 'text', data = x'41'", 0, {0x41}},
        {"type = 1, data = 'ab'", REG_SZ, {'a', 'b'}},
        {"type = 1, data = 12", REG_SZ, {'1', '2'}},
        {"type = 3.5, data = zeroblob(3)", 3, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        damage(root.path(), std::string("UPDATE vals SET ") + c.set + ";");
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Damaged", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD type = 0, size = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        std::vector<BYTE> data(size + 8, 0xEE);
        DWORD room = DWORD(data.size());
        EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, &type, data.data(), &room), ERROR_SUCCESS);
        EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + room), c.data);
        EXPECT_EQ(data[room], 0xEE) << "nothing beyond the row's bytes";
        // Too small a buffer: the size needed, nothing written past it.
        if (!c.data.empty()) {
            BYTE one[2] = {0xEE, 0xEE};
            DWORD small = 1;
            const LONG result = RegQueryValueExW(key, u"V", nullptr, &type, one, &small);
            EXPECT_EQ(result, c.data.size() > 1 ? LONG(ERROR_MORE_DATA) : LONG(ERROR_SUCCESS));
            EXPECT_EQ(one[1], 0xEE);
        }
        RegCloseKey(key);
    }
}

TEST(RegistryDamagedRows, NamesOfOddLengthOrAnyBytesEnumerateWithinTheirBuffers) {
    test_support::TempDeviceRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Names", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A name of three bytes, one of text, and a name far beyond the handheld's limits.
    damage(root.path(), "UPDATE keys SET name = x'410042' WHERE name = x'530075006200';"
                        "UPDATE vals SET name = 'text name';");
    damage(root.path(), "INSERT INTO vals (owner, name, folded, type, data) SELECT owner, "
                        "zeroblob(100000), x'01', 4, x'01000000' FROM vals LIMIT 1;");
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Names", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (DWORD i = 0;; ++i) {
        WCHAR name[MAX_PATH + 1];
        name[MAX_PATH] = u'!';
        DWORD size = MAX_PATH;
        const LONG result = RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_LT(i, 10u);
        EXPECT_EQ(name[MAX_PATH], u'!');
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[64];
        name[63] = u'!';
        DWORD size = 63;
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, i, name, &size, nullptr, &type, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_LT(i, 10u);
        EXPECT_TRUE(result == ERROR_SUCCESS || result == ERROR_MORE_DATA) << result;
        EXPECT_EQ(name[63], u'!');
    }
    RegCloseKey(key);
}

// A writer killed between starting a write and counting it leaves its write under way in the
// shared count for good; from then on no program trusts what it remembers, so each write of
// that writer's kind shows at the next read.
TEST(RegistryChangeCount, WriteLeftUnderWayMakesEveryReadAskTheDatabase) {
    test_support::TempDeviceRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Counted", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const auto read = [&] {
        DWORD type = 0, value = 0, size = sizeof value;
        EXPECT_EQ(
            RegQueryValueExW(key, u"V", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
        return value;
    };
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(read(), 1u);
    EXPECT_EQ(read(), 1u);

    {
        std::fstream changes(root.path() + "/.talkmesh/registry.db-changes",
                             std::ios::in | std::ios::out | std::ios::binary);
        const std::uint64_t under_way = 1;
        changes.seekp(sizeof(std::uint64_t));
        changes.write(reinterpret_cast<const char*>(&under_way), sizeof under_way);
        ASSERT_TRUE(changes.good());
    }
    for (const DWORD value : {7u, 9u}) {
        char sql[64];
        std::snprintf(sql, sizeof sql, "UPDATE vals SET data = x'%02X000000';", unsigned(value));
        platform_test::run_damaging_sql(root.path() + "/.talkmesh/registry.db", sql);
        EXPECT_EQ(read(), value);
    }
    RegCloseKey(key);
}

} // namespace
