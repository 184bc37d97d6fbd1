#pragma once
// Key=value text tables: the language files and the key tables of the button settings.
#include <map>
#include <string>

namespace liba {

// Keys compare code unit by code unit: lookups are exact and case-sensitive.
using StringMap = std::map<std::u16string, std::u16string>;
using string_pair = StringMap::value_type;

// Adds the lines of `text` to `table`, the last occurrence of a key winning. A line is a key (up
// to white space or "="), then either "=" and the value, or blanks and the value; the value runs
// to the end of the line, trailing blanks kept. Lines with an empty key are ignored.
void parse_string_table(const std::u16string& text, StringMap& table);

class StringTable {
public:
    StringTable();
    // A file that cannot be read leaves the table empty; the path is remembered either way.
    explicit StringTable(const std::u16string& path);
    virtual ~StringTable();

    // Replaces table and path from the file; on failure both stay as they were.
    bool load(const std::u16string& path);

    // Values are returned by value, so that a fallback made on the fly cannot dangle.
    std::u16string get_or(const std::u16string& key, const std::u16string& fallback) const;
    // The value, or the key itself when absent.
    std::u16string get(const std::u16string& key) const;
    bool find(const std::u16string& key, std::u16string& out) const;

    const std::u16string& path() const { return path_; }
    const StringMap& table() const { return table_; }

    // Reads and parses a file; false only when it cannot be opened.
    static bool parse(const std::u16string& path, StringMap& table);

private:
    StringMap table_;
    std::u16string path_;
};

} // namespace liba
