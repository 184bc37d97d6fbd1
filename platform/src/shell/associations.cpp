/*
 * Finds the command that opens a document by two registry lookups under HKEY_CLASSES_ROOT, then
 * turns that command into a program and its argument line. An extension leads to a class name, and
 * the class name is pasted into the path of the key that holds the command. The lookups share one
 * reader of default values, which treats a missing, empty, overlong or non-text value alike as no
 * association. Splitting a command is separate and touches no registry.
 */
#include "associations.h"

#include "platform/registry.h"

#include <vector>

namespace platform {
namespace {

// A class name or a command is short; anything longer is not a usable association.
constexpr DWORD kLargestValue = 4096;

std::optional<std::u16string> default_value(const std::u16string& key_path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // One unit more than the size passed to the query. A value over 4096 bytes gives
    // ERROR_MORE_DATA and so counts as none.
    std::vector<char16_t> text(kLargestValue / sizeof(char16_t) + 1, 0);
    DWORD type = 0;
    DWORD size = kLargestValue;
    const LONG error =
        RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::u16string value(text.data(), size / sizeof(char16_t));
    // The stored size may include terminators: 18 bytes for "htmlfile" make 9 units, trimmed to 8.
    while (!value.empty() && value.back() == 0)
        value.pop_back();
    if (value.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::u16string> document_class(std::u16string_view extension) {
    if (extension.size() < 2 || extension.front() != u'.' ||
        extension.find(u'\\') != std::u16string_view::npos)
        return std::nullopt;
    std::optional<std::u16string> class_name = default_value(std::u16string(extension));
    // A backslash would make open_command's joined path reach into some other key.
    if (!class_name || class_name->find(u'\\') != std::u16string::npos)
        return std::nullopt;
    return class_name;
}

std::optional<std::u16string> open_command(std::u16string_view extension) {
    std::optional<std::u16string> class_name = document_class(extension);
    if (!class_name)
        return std::nullopt;
    return default_value(*class_name + u"\\Shell\\Open\\Command");
}

std::optional<OpenCommand> fill_open_command(std::u16string_view command,
                                             std::u16string_view document,
                                             std::u16string_view parameters) {
    std::size_t start = command.find_first_not_of(u' ');
    if (start == std::u16string_view::npos)
        return std::nullopt;
    command.remove_prefix(start);
    OpenCommand out;
    std::u16string_view rest;
    if (command.front() == u'"') {
        const std::size_t close = command.find(u'"', 1);
        if (close == std::u16string_view::npos)
            return std::nullopt;
        out.program = command.substr(1, close - 1);
        rest = command.substr(close + 1);
    } else {
        const std::size_t space = command.find(u' ');
        out.program = command.substr(0, space);
        rest = space == std::u16string_view::npos ? std::u16string_view() : command.substr(space);
    }
    if (out.program.empty())
        return std::nullopt;
    // With nothing but spaces left, find_first_not_of gives npos; the minimum turns that into
    // removing everything.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(u' ')));
    // One pass, so what is filled in is never read again as a marker.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Other percent signs, such as "%2" or one at the very end, are copied as they stand. With
        // document "\d.htm", the rest "-x %1" becomes "-x \d.htm".
        if (rest[i] == u'%' && i + 1 < rest.size() &&
            (rest[i + 1] == u'1' || rest[i + 1] == u'*')) {
            out.line += rest[i + 1] == u'1' ? document : parameters;
            ++i;
        } else {
            out.line += rest[i];
        }
    }
    return out;
}

} // namespace platform
