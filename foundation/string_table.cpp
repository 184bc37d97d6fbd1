/*
 * Parses text into a map of keys and values and looks texts up in it. Parsing adds to the map it
 * is given, so load fills a fresh one and swaps it in only when the file could be opened. Lookups
 * leave the table unchanged and report a missing key by a fallback, by the key itself or by false.
 */
#include "foundation/string_table.h"

#include "foundation/file.h"
#include "foundation/text.h"
#include "foundation/text_file.h"

namespace liba {

namespace {

bool is_line_end(char16_t c) {
    return c == u'\r' || c == u'\n';
}

} // namespace

void parse_string_table(const std::u16string& text, StringMap& table) {
    const std::size_t end = text.size();
    std::size_t i = 0;
    for (;;) {
        // Skips blank lines as well as indentation, so a key may start anywhere on its line.
        while (i < end && is_space_char(text[i]))
            ++i;
        if (i == end)
            break;
        const std::size_t key_start = i;
        while (i < end && !is_space_char(text[i]) && text[i] != u'=')
            ++i;
        const std::size_t key_end = i;
        if (i < end && text[i] == u'=') {
            ++i;
        } else {
            // Blanks between key and value are skipped, but an "=" after them is part of it.
            while (i < end && is_space_char(text[i]) && !is_line_end(text[i]))
                ++i;
        }
        // "a=b" gives "b", "a = b" gives "= b", and "a= b" keeps the blank before the b.
        const std::size_t value_start = i;
        while (i < end && !is_line_end(text[i]))
            ++i;
        // A line such as "=x" has an empty key; its text has been consumed by now, so the loop
        // still moves on.
        if (key_end > key_start)
            table[text.substr(key_start, key_end - key_start)] =
                text.substr(value_start, i - value_start);
    }
}

StringTable::StringTable() = default;

StringTable::StringTable(const std::u16string& path) : path_(path) {
    parse(path, table_);
}

StringTable::~StringTable() = default;

bool StringTable::load(const std::u16string& path) {
    StringMap table;
    if (!parse(path, table))
        return false;
    table_.swap(table);
    path_ = path;
    return true;
}

std::u16string StringTable::get_or(const std::u16string& key,
                                   const std::u16string& fallback) const {
    auto it = table_.find(key);
    return it == table_.end() ? fallback : it->second;
}

std::u16string StringTable::get(const std::u16string& key) const {
    return get_or(key, key);
}

bool StringTable::find(const std::u16string& key, std::u16string& out) const {
    auto it = table_.find(key);
    if (it == table_.end())
        return false;
    out = it->second;
    return true;
}

bool StringTable::parse(const std::u16string& path, StringMap& table) {
    os::File file(path, os::File::READ);
    if (!file.is_open())
        return false;
    parse_string_table(read_text(file, kWholeText), table);
    return true;
}

} // namespace liba
