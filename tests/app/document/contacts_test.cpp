/*
 * Checks ContactManagerImpl against a contacts store filled through the platform's own COM
 * interfaces, so writing and reading take separate paths to the same data. A test seeds the store,
 * usually keeps the ids it handed out, and then asks the manager for the whole list or for one
 * contact by id. Ids travel as signed 32-bit values, and an object_id of 0 is the manager's answer
 * for a contact it cannot give. The later cases run with no store and with a damaged one, and look
 * at the platform's own error codes for log-on, ids and collection indexes.
 */
#include "app/document/contacts.h"

#include "tests/support/temp_device_root.h"

#include "platform/com_ptr.h"
#include "platform/contacts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace {

struct Seed {
    std::uint32_t oid; // 0: the store chooses
    std::u16string first, last, company, mobile, business, home;
};

// COM is up from SetUp to TearDown, while root_ and manager_ are members and so are built before
// SetUp and destroyed after TearDown. root_ is declared first, so it outlives manager_ and the
// private device root is in place for the manager's whole life.
class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // Adds contacts through the platform, as the device does; the ids they got.
    std::vector<std::int32_t> seed(const std::vector<Seed>& seeds) {
        // Without a store, Logon answers POOM_E_NOSTORE, so this has to come before the session is
        // opened.
        EXPECT_TRUE(PlatformDevice_CreateContactsStore());
        CComPtr<IPOutlookApp> app;
        EXPECT_EQ(app.CoCreateInstance(CLSID_Application), S_OK);
        EXPECT_EQ(app->Logon(0), S_OK);
        std::vector<std::int32_t> ids;
        for (const Seed& s : seeds) {
            CComPtr<IContact> c;
            EXPECT_EQ(app->CreateItem(olContactItem, &c), S_OK);
            c->put_FirstName(CComBSTR(s.first));
            c->put_LastName(CComBSTR(s.last));
            c->put_CompanyName(CComBSTR(s.company));
            c->put_MobileTelephoneNumber(CComBSTR(s.mobile));
            c->put_BusinessTelephoneNumber(CComBSTR(s.business));
            c->put_HomeTelephoneNumber(CComBSTR(s.home));
            // put_Oid refuses 0 with E_INVALIDARG, so a seed with oid 0 skips the call and Save
            // gives the contact an id of the store's choosing.
            if (s.oid) {
                EXPECT_EQ(c->put_Oid(LONG(s.oid)), S_OK);
            }
            EXPECT_EQ(c->Save(), S_OK);
            // Read back after Save, so the list holds the id the contact was stored under, whether
            // it was chosen here or by the store. The order of ids matches the order of seeds,
            // which lets tests pair ids[i] with the i-th seed.
            LONG oid = 0;
            c->get_Oid(&oid);
            ids.push_back(oid);
        }
        app->Logoff();
        return ids;
    }

    // Deletes through a session of its own, so the manager under test has no part in the removal
    // and must find out from the store.
    void remove(std::int32_t oid) {
        CComPtr<IPOutlookApp> app;
        ASSERT_EQ(app.CoCreateInstance(CLSID_Application), S_OK);
        ASSERT_EQ(app->Logon(0), S_OK);
        CComPtr<IContact> c;
        ASSERT_EQ(app->GetItemFromOid(oid, &c), S_OK);
        EXPECT_EQ(c->Delete(), S_OK);
        app->Logoff();
    }

    test_support::TempDeviceRoot root_;
    ContactManagerImpl manager_{nullptr};
};

TEST_F(ContactsTest, LoadsEveryContactInFolderOrderWithItsFields) {
    const std::vector<std::int32_t> ids = seed({
        {0, u"John", u"Smith", u"Acme", u"+1 555 123 4567", u"555 0001", u"555 0002"},
        {0x80000005u, u"Mary", u"", u"", u"", u"", u"020 7946 0018"},
        {7, u"", u"", u"Pizza Place", u"", u"", u""},
        {0, u"No", u"Numbers", u"", u"", u"", u""},
    });
    std::vector<ContactInfo> list = {ContactInfo{}}; // replaced, not appended to
    manager_.load_all(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].object_id, ids[0]);
    EXPECT_EQ(list[0].first_name, u"John");
    EXPECT_EQ(list[0].last_name, u"Smith");
    EXPECT_EQ(list[0].company, u"Acme");
    EXPECT_EQ(list[0].mobile_number, u"+1 555 123 4567");
    EXPECT_EQ(list[0].business_number, u"555 0001");
    EXPECT_EQ(list[0].home_number, u"555 0002");
    // An id at or above 2^31 reads as a negative 32-bit value, in folder order, not id order.
    EXPECT_EQ(list[1].object_id, std::int32_t(0x80000005u));
    EXPECT_EQ(list[1].home_number, u"020 7946 0018");
    EXPECT_EQ(list[2].object_id, 7);
    EXPECT_EQ(list[2].company, u"Pizza Place");
    // A contact without numbers is still read.
    EXPECT_EQ(list[3].last_name, u"Numbers");
    EXPECT_TRUE(list[3].mobile_number.empty() && list[3].business_number.empty() &&
                list[3].home_number.empty());
    // 0 must stay free as an id, because get_contact uses object_id 0 to say that there is no such
    // contact.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_NE(ids[i], 0) << i;
}

TEST_F(ContactsTest, FindsAContactByIdIncludingIdsAbove2To31) {
    const std::vector<std::int32_t> ids = seed({
        {0xFFFFFFFFu, u"Top", u"", u"", u"1", u"", u""},
        {0, u"Next", u"", u"", u"2", u"", u""},
        {0x80000000u, u"Half", u"", u"", u"3", u"", u""},
    });
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ContactInfo info = manager_.get_contact(ids[i]);
        EXPECT_EQ(info.object_id, ids[i]);
        // The seeds carry the mobile numbers "1", "2" and "3" in order, so u'1' + i is the number
        // of the i-th contact: for i = 2 it is "3". A lookup that returned a neighbour would fail
        // here.
        EXPECT_EQ(info.mobile_number, std::u16string(1, char16_t(u'1' + i)));
    }
    // 0xFFFFFFFF has every bit set, which is -1 as a signed 32-bit value.
    EXPECT_EQ(ids[0], -1);
    EXPECT_EQ(ids[2], std::int32_t(0x80000000u));
    // With the top id taken, the store still finds a free one.
    EXPECT_NE(ids[1], 0);
}

TEST_F(ContactsTest, ADeletedOrUnknownContactGivesObjectIdZero) {
    const std::vector<std::int32_t> ids =
        seed({{0, u"Gone", u"", u"", u"", u"", u""}, {0, u"Kept", u"", u"", u"", u"", u""}});
    remove(ids[0]);
    const ContactInfo gone = manager_.get_contact(ids[0]);
    EXPECT_EQ(gone.object_id, 0);
    EXPECT_TRUE(gone.first_name.empty());
    // An id that was not seeded and the id 0 get the same answer as a deleted contact, so a caller
    // has one value to test for.
    EXPECT_EQ(manager_.get_contact(12345).object_id, 0);
    EXPECT_EQ(manager_.get_contact(0).object_id, 0);
    std::vector<ContactInfo> list;
    manager_.load_all(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first_name, u"Kept");
}

TEST_F(ContactsTest, WithoutAContactsStoreTheListIsEmpty) {
    // Starts with three entries, so an empty list afterwards shows that load_all clears the old
    // contents even when there is nothing to read.
    std::vector<ContactInfo> list(3);
    manager_.load_all(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(manager_.get_contact(1).object_id, 0);
    // The handheld reports the missing store at log-on.
    CComPtr<IPOutlookApp> app;
    ASSERT_EQ(app.CoCreateInstance(CLSID_Application), S_OK);
    EXPECT_EQ(app->Logon(0), POOM_E_NOSTORE);
    CComPtr<IFolder> folder;
    EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, &folder), POOM_E_NOTLOGGEDON);
    EXPECT_EQ(folder.get(), nullptr);
}

TEST_F(ContactsTest, ADamagedStoreGivesAnEmptyListWithoutHarm) {
    {
        // Nothing has created the store in this test, so its folder is made by hand before a plain
        // text file is put where the store's file belongs.
        std::filesystem::create_directories(root_.path() + "/.talkmesh");
        FILE* f = std::fopen((root_.path() + "/.talkmesh/contacts.db").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a contacts store, just some text of the wrong kind\n", f);
        std::fclose(f);
    }
    std::vector<ContactInfo> list;
    manager_.load_all(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(manager_.get_contact(1).object_id, 0);
}

TEST_F(ContactsTest, AnIdAlreadyTakenIsRefusedAndTheItemsCollectionChecksItsIndex) {
    seed({{9, u"First", u"", u"", u"", u"", u""}});
    CComPtr<IPOutlookApp> app;
    ASSERT_EQ(app.CoCreateInstance(CLSID_Application), S_OK);
    ASSERT_EQ(app->Logon(0), S_OK);
    CComPtr<IContact> c;
    ASSERT_EQ(app->CreateItem(olContactItem, &c), S_OK);
    // The two bad ids are refused at different moments: 0 at once by put_Oid, a taken id such as 9
    // by Save. A caller that checks just put_Oid would miss the clash.
    EXPECT_EQ(c->put_Oid(0), E_INVALIDARG);
    ASSERT_EQ(c->put_Oid(9), S_OK);
    EXPECT_EQ(c->Save(), E_INVALIDARG);
    CComPtr<IFolder> folder;
    CComPtr<IPOutlookItemCollection> items;
    ASSERT_EQ(app->GetDefaultFolder(olFolderContacts, &folder), S_OK);
    ASSERT_EQ(folder->get_Items(&items), S_OK);
    int count = 0;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    // The refused Save added nothing; the seeded contact is still the sole item.
    EXPECT_EQ(count, 1);
    // Item counts from 1, so with one contact the valid index is 1, and 0, -1 and 2 lie just
    // outside it on either side. The out pointer must stay null after a refusal.
    for (int index : {0, -1, 2}) {
        CComPtr<IContact> item;
        EXPECT_EQ(items->Item(index, &item), E_INVALIDARG) << index;
        EXPECT_EQ(item.get(), nullptr);
    }
    app->Logoff();
    // Objects handed out before the log-off no longer reach the store.
    EXPECT_EQ(items->get_Count(&count), POOM_E_NOTLOGGEDON);
}

} // namespace
