/*
 * Reads contacts through the Outlook object model, with a logon and logoff around each operation.
 * An operation creates a session reference, asks it for the application object, which may be null,
 * and copies item texts into ContactInfo records. The records hold plain values, so they stay
 * valid after the session has ended.
 */
#include "app/document/contacts.h"

#include "foundation/log.h"

#include "platform/com_ptr.h"
#include "platform/contacts.h"

namespace {

// The contacts application object with its session.
class OutlookSession {
public:
    // Null when the application object cannot be created.
    static std::unique_ptr<OutlookSession> open() {
        CComPtr<IPOutlookApp> app;
        if (FAILED(app.CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER)))
            return nullptr;
        os::log_stream() << "outlook->Logon()\n";
        app->Logon(0);
        // The constructor is private, so make_unique could not call it.
        return std::unique_ptr<OutlookSession>(new OutlookSession(std::move(app)));
    }
    ~OutlookSession() {
        os::log_stream() << "outlook->Logoff()\n";
        // The logoff needs a live object; app_ is released after this body has run.
        app_->Logoff();
    }
    IPOutlookApp* app() const { return app_; }

private:
    explicit OutlookSession(CComPtr<IPOutlookApp> app) : app_(std::move(app)) {}
    CComPtr<IPOutlookApp> app_;
};

// Takes the getter as a member pointer so that one routine serves all text fields. On failure or a
// null string the field keeps what it had, which is empty in a fresh record.
bool read_text(IContact* item, HRESULT (IContact::*get)(BSTR*), std::u16string& field) {
    CComBSTR text;
    if (FAILED((item->*get)(&text)) || !text.m_str)
        return false;
    field = text.str();
    return true;
}

} // namespace

// The manager's cached session, which nothing fills: each operation opens its own.
struct ContactManagerImpl::Impl {
    OutlookSession* cached = nullptr;
};

namespace {

// The session of one operation: the cached one, else one of its own, logged off at the end.
class OutlookSessionRef {
public:
    explicit OutlookSessionRef(OutlookSession* cached) : session_(cached) {
        // owned_ is filled only when no cached session was given, so a borrowed session is not
        // logged off here. If opening fails both pointers are null and app() returns null.
        if (!session_) {
            owned_ = OutlookSession::open();
            session_ = owned_.get();
        }
    }
    IPOutlookApp* app() const { return session_ ? session_->app() : nullptr; }

private:
    OutlookSession* session_;
    std::unique_ptr<OutlookSession> owned_;
};

} // namespace

bool ContactInfo::read(IContact* item) {
    LONG oid = 0;
    // Id 0 stands for "no contact" in ContactInfo, so an item with that id is refused.
    if (!item || FAILED(item->get_Oid(&oid)) || oid == 0)
        return false;
    object_id = oid;
    read_text(item, &IContact::get_FirstName, first_name);
    read_text(item, &IContact::get_LastName, last_name);
    read_text(item, &IContact::get_CompanyName, company);
    read_text(item, &IContact::get_MobileTelephoneNumber, mobile_number);
    read_text(item, &IContact::get_BusinessTelephoneNumber, business_number);
    read_text(item, &IContact::get_HomeTelephoneNumber, home_number);
    return true;
}

ContactManagerImpl::ContactManagerImpl(ContactListener* listener)
    : impl_(std::make_unique<Impl>()), listener_(listener) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
ContactManagerImpl::~ContactManagerImpl() = default;

void ContactManagerImpl::load_all(std::vector<ContactInfo>& list) {
    list.clear();
    // Declared before the folder, collection and items, so these are released first and the logoff
    // comes last.
    OutlookSessionRef session(impl_->cached);
    IPOutlookApp* app = session.app();
    if (!app)
        return;
    CComPtr<IFolder> folder;
    CComPtr<IPOutlookItemCollection> items;
    int count = 0;
    if (FAILED(app->GetDefaultFolder(olFolderContacts, &folder)) ||
        FAILED(folder->get_Items(&items)) || FAILED(items->get_Count(&count)))
        return;
    // The collection counts from 1, so the last index is count itself. An item that fails is
    // skipped and the rest are still read.
    for (int index = 1; index <= count; ++index) {
        CComPtr<IContact> item;
        if (FAILED(items->Item(index, &item)))
            continue;
        // The record is read in place at the end of the list and taken off again when it has no
        // usable id.
        list.emplace_back();
        if (!list.back().read(item))
            list.pop_back();
    }
}

ContactInfo ContactManagerImpl::get_contact(std::int32_t object_id) {
    OutlookSessionRef session(impl_->cached);
    ContactInfo info;
    CComPtr<IContact> item;
    if (IPOutlookApp* app = session.app(); app && SUCCEEDED(app->GetItemFromOid(object_id, &item)))
        if (!info.read(item))
            info = ContactInfo();
    return info;
}
