// The contacts store reading rows it did not write as it would: ids out of range, texts of odd
// length, of another type or very long give a contact that reads whole or a clean refusal.
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/contacts.h"

#include "tests/platform/database_damage.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Saves one contact through the store, then rewrites its row with raw SQL case by case and reads
// it back through a new session, by position and by oid. The row is not reset between cases, so a
// column that a case leaves alone keeps the value an earlier one gave it, and the order of the
// table matters. The expected names follow from taking the column's bytes as little-endian UTF-16.
void damage(const std::string& root, const std::string& sql) {
    platform_test::run_damaging_sql(root + "/.talkmesh/contacts.db", sql);
}

std::u16string text(const BSTR b) {
    // The length comes from the BSTR and not from a terminator, so the name of 50000 zero units
    // compares whole; a null BSTR counts as empty.
    return b ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

TEST(ContactsDamagedRows, EachRowReadsWholeWhateverItsColumnsHold) {
    test_support::TempDeviceRoot root;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(PlatformDevice_CreateContactsStore());
    {
        CComPtr<IPOutlookApp> app;
        ASSERT_TRUE(SUCCEEDED(app.CoCreateInstance(CLSID_Application)));
        ASSERT_TRUE(SUCCEEDED(app->Logon(0)));
        CComPtr<IContact> contact;
        ASSERT_TRUE(SUCCEEDED(app->CreateItem(olContactItem, &contact)));
        ASSERT_TRUE(SUCCEEDED(contact->put_FirstName(CComBSTR(u"Ada"))));
        ASSERT_TRUE(SUCCEEDED(contact->Save()));
        app->Logoff();
    }
    const std::u16string long_name(50000, u'\0');
    // 'Ad' is the bytes 41 64, read as the one unit 0x6441; the number 65 becomes the text "65",
    // bytes 36 35, so 0x3536; the seven-byte blob loses its odd last byte and still gives Ada. The
    // last three cases expect oid 7 because the sixth set it.
    const struct {
        const char* set;
        std::uint32_t oid;
        std::u16string first_name;
    } cases[] = {
        {"oid = 7, first_name = x'410064006100'", 7, u"Ada"},
        {"oid = 0", 0, u"Ada"},
        {"oid = -5", 0, u"Ada"},
        {"oid = 8589934592", 0, u"Ada"},
        {"oid = 'seven'", 0, u"Ada"},
        {"oid = 7, first_name = x'41006400610062'", 7, u"Ada"},
        {"first_name = 'Ad'", 7, std::u16string(1, char16_t(0x6441))},
        {"first_name = 65", 7, std::u16string(1, char16_t(0x3536))},
        {"first_name = zeroblob(100000)", 7, long_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        damage(root.path(), std::string("UPDATE contacts SET ") + c.set + ";");
        CComPtr<IPOutlookApp> app;
        ASSERT_TRUE(SUCCEEDED(app.CoCreateInstance(CLSID_Application)));
        ASSERT_TRUE(SUCCEEDED(app->Logon(0)));
        CComPtr<IFolder> folder;
        CComPtr<IPOutlookItemCollection> items;
        int count = 0;
        ASSERT_TRUE(SUCCEEDED(app->GetDefaultFolder(olFolderContacts, &folder)));
        ASSERT_TRUE(SUCCEEDED(folder->get_Items(&items)));
        ASSERT_TRUE(SUCCEEDED(items->get_Count(&count)));
        EXPECT_EQ(count, 1);
        CComPtr<IContact> contact;
        // An item that refuses to load is accepted, but the count above must still be 1.
        if (SUCCEEDED(items->Item(1, &contact))) {
            LONG oid = -1;
            contact->get_Oid(&oid);
            EXPECT_EQ(std::uint32_t(oid), c.oid);
            CComBSTR first;
            EXPECT_TRUE(SUCCEEDED(contact->get_FirstName(&first)));
            EXPECT_EQ(text(first), c.first_name);
        }
        // A damaged id is never found, a whole one is.
        CComPtr<IContact> found;
        const HRESULT hr = app->GetItemFromOid(7, &found);
        EXPECT_EQ(SUCCEEDED(hr) && found, c.oid == 7) << std::hex << hr;
        app->Logoff();
    }
    CoUninitialize();
}

} // namespace
