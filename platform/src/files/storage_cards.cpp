// Storage cards from the device's settings, and their enumeration.
#include "storage_cards.h"
#include "beneath.h"
#include "find_object.h"

#include "../device_settings.h"

namespace platform {
namespace {

constexpr const char* kCardsKey = "storage_cards";

std::vector<std::u16string> card_names() {
    std::vector<std::u16string> names;
    DeviceSettings settings = DeviceSettings::read(device_private_dir() + "/settings");
    for (const std::string& item : settings.list(kCardsKey)) {
        // Empty items are dropped too, since "\" with nothing after it would name the root itself.
        std::u16string name = from_utf8(item);
        // A card is one folder at the top of the device root, never a deeper path.
        if (!name.empty() && name.find_first_of(u"\\/") == std::u16string::npos)
            names.push_back(std::move(name));
    }
    return names;
}

} // namespace

std::vector<StorageCard> storage_cards() {
    std::vector<StorageCard> cards;
    for (const std::u16string& name : card_names()) {
        std::optional<HostPath> mapped = map_path(u"\\" + name);
        // A card named in the settings without a folder behind it is left out, as if it were not
        // inserted.
        if (!mapped || !mapped->exists)
            continue;
        StorageCard card;
        if (!read_entry_beneath(mapped->relative, card.entry) || !card.entry.directory)
            continue;
        card.entry.attributes |= FILE_ATTRIBUTE_TEMPORARY;
        // The name comes from the mapped path, not from the settings text, so two settings items
        // that map to one folder get the same name and the check below drops the second.
        card.name = from_utf8(mapped->path.substr(mapped->path.rfind('/') + 1));
        bool listed = false;
        for (const StorageCard& other : cards)
            listed = listed || other.name == card.name;
        if (!listed)
            cards.push_back(std::move(card));
    }
    return cards;
}

// Compares names only and does not ask whether the folder exists.
bool is_storage_card(const std::string& host_path) {
    std::string root = device_root();
    // Only a direct child of the root can be a card. The test also makes the cut below valid: with
    // root "/data/dev", "/data/dev/SD Card" leaves "SD Card".
    if (host_parent(host_path) != root)
        return false;
    std::u16string name = from_utf8(host_path.substr(root.size() + 1));
    for (const std::u16string& card : card_names())
        if (names_equal(card, name))
            return true;
    return false;
}

} // namespace platform

using namespace platform;

HANDLE FindFirstFlashCard(LPWIN32_FIND_DATAW data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<WIN32_FIND_DATAW> found;
    for (const StorageCard& card : storage_cards()) {
        WIN32_FIND_DATAW record;
        // A card whose name does not fit a find record is skipped, and the remaining ones are
        // still listed.
        if (fill_find_data(card.entry, card.name, record))
            found.push_back(record);
    }
    return open_find(std::move(found), *data, ERROR_NO_MORE_FILES);
}

BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATAW data) {
    return find_next(find, data);
}
