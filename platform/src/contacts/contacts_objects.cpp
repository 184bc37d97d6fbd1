// The contacts application object and its folder, item collection and items.
#include "../com/class_factories.h"
#include "../com/com_object.h"
#include "contacts_store.h"

#include "platform/com_ptr.h"
#include "platform/contacts.h"

#include <memory>

namespace platform::contacts {
namespace {

using com::guarded;
using com::RefCounted;

// The store of one logged-on application object, shared with everything it handed out; Logoff
// closes it for all of them.
struct Session {
    // Null before Logon and after Logoff, which is how the objects sharing the session tell that
    // nobody is logged on.
    std::unique_ptr<Store> store;
};
using SessionPtr = std::shared_ptr<Session>;

// Passes a newly made object to the caller: QueryInterface adds the caller's reference and Release
// gives up the creator's. When the query fails, that Release drops the last reference, so `object`
// must not be used after this call.
template <class I>
HRESULT hand_out(I* object, REFIID iid, void** out) {
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

template <class I>
class Object : public RefCounted<I> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Answers to two ids only, IUnknown and the object's own interface; for anything else the
        // caller's pointer stays null.
        if (iid != IID_IUnknown && iid != uuid_of<I>())
            return E_NOINTERFACE;
        *object = static_cast<I*>(this);
        // AddRef comes from a base that depends on I, so without "this->" the compiler would not
        // find it.
        this->AddRef();
        return S_OK;
    }
};

// Detach passes ownership of the string to the caller, who has to free it.
HRESULT text_out(const std::u16string& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = CComBSTR(text).Detach();
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Works on its own copy of the record: setters change only the copy, and the table sees nothing
// until Save. Two objects for the same contact do not see each other's edits, and the later Save
// overwrites all six texts. Getters and setters never touch the store, so they go on working after
// Logoff.
class Contact final : public Object<IContact> {
public:
    Contact(SessionPtr session, ContactRecord record, bool saved)
        : session_(std::move(session)), record_(std::move(record)), saved_(saved) {}

    // LONG is signed while ids are unsigned, so the id 4294967295 is reported as -1; put_Oid
    // converts it back the same way.
    HRESULT get_Oid(LONG* oid) override {
        if (!oid)
            return E_POINTER;
        *oid = LONG(record_.oid);
        return S_OK;
    }
    HRESULT get_FirstName(BSTR* t) override { return text_out(record_.first_name, t); }
    HRESULT get_LastName(BSTR* t) override { return text_out(record_.last_name, t); }
    HRESULT get_CompanyName(BSTR* t) override { return text_out(record_.company, t); }
    HRESULT get_MobileTelephoneNumber(BSTR* t) override { return text_out(record_.mobile, t); }
    HRESULT get_BusinessTelephoneNumber(BSTR* t) override { return text_out(record_.business, t); }
    HRESULT get_HomeTelephoneNumber(BSTR* t) override { return text_out(record_.home, t); }
    HRESULT put_FirstName(BSTR t) override { return set(record_.first_name, t); }
    HRESULT put_LastName(BSTR t) override { return set(record_.last_name, t); }
    HRESULT put_CompanyName(BSTR t) override { return set(record_.company, t); }
    HRESULT put_MobileTelephoneNumber(BSTR t) override { return set(record_.mobile, t); }
    HRESULT put_BusinessTelephoneNumber(BSTR t) override { return set(record_.business, t); }
    HRESULT put_HomeTelephoneNumber(BSTR t) override { return set(record_.home, t); }
    // An id can be chosen only before the first Save. Later it is the key by which update and
    // remove find the row, so changing it would aim them at another contact. Zero is refused
    // because it marks a record without an id.
    HRESULT put_Oid(LONG oid) override {
        if (saved_)
            return E_ACCESSDENIED;
        if (oid == 0)
            return E_INVALIDARG;
        record_.oid = std::uint32_t(oid);
        return S_OK;
    }
    // The first successful Save inserts the row and fills in the id if none was chosen; later ones
    // update that row. A failed insert leaves saved_ false, so the caller may pick another id and
    // try again.
    HRESULT Save() override {
        return guarded([&]() -> HRESULT {
            if (!session_->store)
                return POOM_E_NOTLOGGEDON;
            if (saved_) {
                // S_FALSE counts as success for SUCCEEDED, so a row that has been deleted
                // meanwhile is turned into a real error here.
                HRESULT hr = session_->store->update(record_);
                return hr == S_FALSE ? POOM_E_NOITEM : hr;
            }
            HRESULT hr = session_->store->insert(record_);
            if (SUCCEEDED(hr))
                saved_ = true;
            return hr;
        });
    }
    // saved_ stays true after the row is removed, so a later Save or Delete on this object finds
    // no row and gives POOM_E_NOITEM instead of inserting the contact again.
    HRESULT Delete() override {
        return guarded([&]() -> HRESULT {
            if (!session_->store)
                return POOM_E_NOTLOGGEDON;
            if (!saved_)
                return POOM_E_NOITEM;
            HRESULT hr = session_->store->remove(record_.oid);
            return hr == S_FALSE ? POOM_E_NOITEM : hr;
        });
    }

private:
    HRESULT set(std::u16string& field, BSTR text) {
        return guarded([&]() -> HRESULT {
            field = to_u16string(text);
            return S_OK;
        });
    }

    SessionPtr session_;
    ContactRecord record_;
    bool saved_;
};

// Keeps no list of its own: each call asks the table, so changes by other objects and processes
// show at once. Indexes therefore move: once the first contact is deleted, the former Item(2) is
// Item(1).
class Items final : public Object<IPOutlookItemCollection> {
public:
    explicit Items(SessionPtr session) : session_(std::move(session)) {}
    HRESULT get_Count(int* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        return guarded([&] { return session_->store->count(*count); });
    }
    HRESULT Item(int index, IContact** item) override {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        if (index < 1)
            return E_INVALIDARG;
        return guarded([&]() -> HRESULT {
            ContactRecord record;
            // Callers count from 1 and the store from 0, so Item(1) reads position 0. An index
            // past the end gives the same E_INVALIDARG as one below 1.
            HRESULT hr = session_->store->at(index - 1, record);
            if (hr != S_OK)
                return hr == S_FALSE ? E_INVALIDARG : hr;
            return hand_out(new Contact(session_, std::move(record), true), IID_IContact,
                            reinterpret_cast<void**>(item));
        });
    }

private:
    SessionPtr session_;
};

class Folder final : public Object<IFolder> {
public:
    explicit Folder(SessionPtr session) : session_(std::move(session)) {}
    HRESULT get_Items(IPOutlookItemCollection** items) override {
        if (!items)
            return E_POINTER;
        *items = nullptr;
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        return guarded([&] {
            return hand_out(new Items(session_), IID_IPOutlookItemCollection,
                            reinterpret_cast<void**>(items));
        });
    }

private:
    SessionPtr session_;
};

// Makes the session that folders, collections and contacts then share. Each of them holds a
// reference to it, so the store stays open after the application object is released, as long as
// one of them lives and nobody logs off.
class Application final : public Object<IPOutlookApp> {
public:
    Application() : session_(std::make_shared<Session>()) {}

    HRESULT Logon(LONG) override {
        return guarded([&]() -> HRESULT {
            // A second Logon keeps the store that is already open.
            if (session_->store)
                return S_FALSE;
            HRESULT error = E_FAIL;
            // Logon does not create a missing database; that takes
            // PlatformDevice_CreateContactsStore.
            session_->store = Store::open(store_path(), false, error);
            return session_->store ? S_OK : error;
        });
    }
    HRESULT Logoff() override {
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        // Closes the database at once, even while contacts are still held. They share this
        // session, so a new Logon makes them usable again.
        session_->store.reset();
        return S_OK;
    }
    HRESULT GetDefaultFolder(int folder, IFolder** result) override {
        if (!result)
            return E_POINTER;
        *result = nullptr;
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        if (folder != olFolderContacts)
            return E_INVALIDARG;
        return guarded([&] {
            return hand_out(new Folder(session_), IID_IFolder, reinterpret_cast<void**>(result));
        });
    }
    HRESULT GetItemFromOid(LONG oid, IContact** item) override {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        // No row can have the id 0, so this is answered like any unknown id, without a query.
        if (oid == 0)
            return POOM_E_NOITEM;
        return guarded([&]() -> HRESULT {
            ContactRecord record;
            HRESULT hr = session_->store->find(std::uint32_t(oid), record);
            if (hr != S_OK)
                return hr == S_FALSE ? POOM_E_NOITEM : hr;
            return hand_out(new Contact(session_, std::move(record), true), IID_IContact,
                            reinterpret_cast<void**>(item));
        });
    }
    HRESULT CreateItem(int item_type, IContact** item) override {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        if (!session_->store)
            return POOM_E_NOTLOGGEDON;
        if (item_type != olContactItem)
            return E_INVALIDARG;
        return guarded([&] {
            // Nothing is written yet. The record starts with id 0, so the first Save assigns a
            // free id unless put_Oid sets one before.
            return hand_out(new Contact(session_, ContactRecord{}, false), IID_IContact,
                            reinterpret_cast<void**>(item));
        });
    }

private:
    SessionPtr session_;
};

} // namespace
} // namespace platform::contacts

namespace platform::com {

HRESULT create_contacts_application(REFIID iid, void** object) {
    return guarded([&] { return contacts::hand_out(new contacts::Application, iid, object); });
}

} // namespace platform::com

BOOL PlatformDevice_CreateContactsStore() {
    return platform::com::guarded([]() -> HRESULT {
               HRESULT error = E_FAIL;
               // Makes the file and table when they are missing and leaves existing contacts
               // alone, so a repeated call also succeeds. The store closes again when the lambda
               // returns.
               auto store =
                   platform::contacts::Store::open(platform::contacts::store_path(), true, error);
               return store ? S_OK : error;
           }) == S_OK;
}
