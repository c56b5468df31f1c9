#pragma once
#include "host/base/rgba_image.h"

namespace varu {

// A yellow note with a folded corner, drawn at the given size.
RgbaImage draw_note_icon(int size);

}  // namespace varu
