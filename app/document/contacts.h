#pragma once
// The device's contacts as the application reads them: all contacts of the contacts folder, or
// one contact by its object id. Every read opens and closes its own session.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IContact;

struct ContactInfo {
    std::int32_t object_id = 0; // 0: no contact
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    std::u16string mobile_number;
    std::u16string business_number;
    std::u16string home_number;

    // Fills the record from a contact item; false (nothing else read) when the item has no
    // usable object id. A text that cannot be read stays empty.
    bool read(IContact* item);
};

class ContactListener;

class ContactManagerImpl {
public:
    explicit ContactManagerImpl(ContactListener* listener);
    ~ContactManagerImpl();
    ContactManagerImpl(const ContactManagerImpl&) = delete;
    ContactManagerImpl& operator=(const ContactManagerImpl&) = delete;

    // Every readable contact in folder order; empty when the contacts cannot be reached.
    void load_all(std::vector<ContactInfo>& list);
    // The contact with that id, or a default ContactInfo (object id 0).
    ContactInfo get_contact(std::int32_t object_id);
    ContactListener* listener() const { return listener_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ContactListener* listener_;
};
