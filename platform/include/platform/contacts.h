#pragma once
// The handheld's contacts as the system reads them: an application object created with
// CoCreateInstance(CLSID_Application), a session opened with Logon, the contacts folder with its
// items in folder order, and contact items with their object id and the fields programs use.
// The contacts live in one store in the device root, shared by every process.
#include "platform/oleauto.h"

// Folder kinds of GetDefaultFolder and item kinds of CreateItem.
#define olFolderContacts 10
#define olContactItem 2

// Logon fails with this when the device has no contacts store.
#define POOM_E_NOSTORE static_cast<HRESULT>(0x80070002u)
// Calls of a session that is not logged on (or logged off since).
#define POOM_E_NOTLOGGEDON static_cast<HRESULT>(0x800401FCu)
// GetItemFromOid and Delete: no item has that object id (any more).
#define POOM_E_NOITEM static_cast<HRESULT>(0x80040154u)

// One contact. Texts are never null on success; a missing text is empty. Changes made with the
// put_ calls are kept by Save.
struct IContact : IUnknown {
    static constexpr IID uuid = {
        0x3D1C0F37, 0x61A8, 0x4C1B, {0x9E, 0x42, 0x0B, 0x7A, 0x51, 0x6E, 0x20, 0xC4}};
    // The object id: never 0 for a saved item; ids at or above 2^31 read as negative values.
    // 0 for an item not yet saved.
    virtual HRESULT get_Oid(LONG* oid) = 0;
    virtual HRESULT get_FirstName(BSTR* text) = 0;
    virtual HRESULT get_LastName(BSTR* text) = 0;
    virtual HRESULT get_CompanyName(BSTR* text) = 0;
    virtual HRESULT get_MobileTelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_BusinessTelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_HomeTelephoneNumber(BSTR* text) = 0;
    virtual HRESULT put_FirstName(BSTR text) = 0;
    virtual HRESULT put_LastName(BSTR text) = 0;
    virtual HRESULT put_CompanyName(BSTR text) = 0;
    virtual HRESULT put_MobileTelephoneNumber(BSTR text) = 0;
    virtual HRESULT put_BusinessTelephoneNumber(BSTR text) = 0;
    virtual HRESULT put_HomeTelephoneNumber(BSTR text) = 0;
    // Asks for a given object id for an item not yet saved (the device recreates contacts under
    // their old ids this way). E_INVALIDARG for 0, E_ACCESSDENIED once the item is saved; Save
    // fails when another item holds the id.
    virtual HRESULT put_Oid(LONG oid) = 0;
    // Adds a new item at the end of the folder, or writes the changes of a saved one.
    virtual HRESULT Save() = 0;
    virtual HRESULT Delete() = 0;
};

// The items of a folder, in folder order, numbered from 1. The collection follows the store:
// items added or deleted later are counted.
struct IPOutlookItemCollection : IUnknown {
    static constexpr IID uuid = {
        0x6B0E8F52, 0x2C47, 0x4D8A, {0xB1, 0x13, 0x7F, 0x4C, 0x90, 0x2A, 0x55, 0xE1}};
    virtual HRESULT get_Count(int* count) = 0;
    // E_INVALIDARG for an index outside 1..Count.
    virtual HRESULT Item(int index, IContact** item) = 0;
};

struct IFolder : IUnknown {
    static constexpr IID uuid = {
        0x9A4F2C10, 0x5E3B, 0x47D6, {0x8C, 0x21, 0x64, 0xD0, 0x3B, 0x7E, 0x19, 0xA2}};
    virtual HRESULT get_Items(IPOutlookItemCollection** items) = 0;
};

// The application object. Every other call needs a session: Logon first.
struct IPOutlookApp : IUnknown {
    static constexpr IID uuid = {
        0x1F7B3E64, 0x0C59, 0x4E2A, {0xA7, 0x38, 0x52, 0x9D, 0xE6, 0x0B, 0x41, 0x7F}};
    // Opens the device's contacts store; POOM_E_NOSTORE when the device has none.
    virtual HRESULT Logon(LONG window) = 0;
    virtual HRESULT Logoff() = 0;
    // Only olFolderContacts is offered (E_INVALIDARG for other kinds).
    virtual HRESULT GetDefaultFolder(int folder, IFolder** result) = 0;
    virtual HRESULT GetItemFromOid(LONG oid, IContact** item) = 0;
    // A new contact item, kept only when saved.
    virtual HRESULT CreateItem(int item_type, IContact** item) = 0;
};

inline constexpr const IID& IID_IContact = IContact::uuid;
inline constexpr const IID& IID_IPOutlookItemCollection = IPOutlookItemCollection::uuid;
inline constexpr const IID& IID_IFolder = IFolder::uuid;
inline constexpr const IID& IID_IPOutlookApp = IPOutlookApp::uuid;

inline constexpr CLSID CLSID_Application = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};

// For the device's own programs, not part of the handheld's interface: makes an empty contacts
// store in the device root when there is none. False when it cannot be made.
PLATFORM_API BOOL PlatformDevice_CreateContactsStore();
