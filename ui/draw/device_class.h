#pragma once
// The kind of handheld, from the maker's OEM text: 0 for any device without a quirk of its own.
#include <string_view>

namespace ui {

// The first row of the device table whose prefix begins the text, letters compared without
// regard to case; "MotoQ" counts only as the whole text of at most five characters.
int device_class_for_oem(std::u16string_view oem_text);
// Reads the OEM text from the platform; 0 when it cannot be read.
int read_device_class();
// Read on the first call and kept, 0 included.
int device_class();

} // namespace ui
