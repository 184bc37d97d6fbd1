#pragma once
// The contacts store: one SQLite database in the device's private folder, shared by every process
// (WAL, busy time-out, one short transaction per write). Items keep the order they were added in.
#include "platform/contacts.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace platform::contacts {

struct ContactRecord {
    std::uint32_t oid = 0; // 0: not saved yet
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    std::u16string mobile;
    std::u16string business;
    std::u16string home;
};

// Host path of the current device root's store.
std::string store_path();

class Store {
public:
    // Opens the store at `path`; with `create`, a missing file is made. Nothing (with `error`
    // set) when the file is missing, damaged or not a contacts store.
    static std::unique_ptr<Store> open(const std::string& path, bool create, HRESULT& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    HRESULT count(int& count);
    // The item at a 0-based position in folder order; S_FALSE when there is none.
    HRESULT at(int position, ContactRecord& record);
    // S_FALSE when no item has that id.
    HRESULT find(std::uint32_t oid, ContactRecord& record);
    // Adds the record at the end; a record without an id gets a free one. E_INVALIDARG when the
    // id asked for is taken.
    HRESULT insert(ContactRecord& record);
    // S_FALSE when the item is gone.
    HRESULT update(const ContactRecord& record);
    // S_FALSE when the item is gone.
    HRESULT remove(std::uint32_t oid);

private:
    explicit Store(sqlite3* db) : db_(db) {}
    HRESULT free_oid(std::uint32_t& oid);
    // The first record of "SELECT ... FROM contacts <condition>", whose ?1 is `value`.
    HRESULT one_record(const char* condition, std::int64_t value, ContactRecord& record);
    sqlite3* db_;
};

} // namespace platform::contacts
