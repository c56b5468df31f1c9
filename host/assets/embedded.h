#pragma once
#include "host/assets/assets.h"

namespace varu {
// The page files packed into this executable at build time.
AssetSet embedded_assets();
}  // namespace varu
