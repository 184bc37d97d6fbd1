#pragma once
// Storage cards: top-level folders of the device root that the device's settings name as cards
// ("storage_cards=Storage Card, SD Card"). None by default.
#include "host_files.h"

#include <string>
#include <vector>

namespace platform {

struct StorageCard {
    std::u16string name; // the folder's own name
    HostEntry entry;     // attributes carry FILE_ATTRIBUTE_TEMPORARY
};

// The cards whose folders exist, in the order the settings name them.
std::vector<StorageCard> storage_cards();

// Whether a host folder is a card (a top-level folder of the device root named as one).
bool is_storage_card(const std::string& host_path);

} // namespace platform
