#pragma once
// Reading picture files through the platform's image decompressor.
#include "foundation/resource.h"
#include "platform/gdi.h"

#include <string>

namespace ui {

// Leaves a filled slot alone; otherwise opens the file and stores its decoded bitmap, or none
// when the file is missing or cannot be decoded.
void load_picture_file(const std::u16string& path, HBITMAP& slot);
// Decodes a picture stream into a bitmap of `bit_depth` bits (0: the screen's); none on failure.
HBITMAP decode_image(liba::ResourceReader& reader, int bit_depth);

} // namespace ui
