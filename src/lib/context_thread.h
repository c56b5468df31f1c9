#pragma once
#include <string>
#include <variant>

#include "host/api/manifest_types.h"
#include "host/assets/assets.h"

namespace varu {

// Builds the manifest on a thread of its own with an 8 MiB stack and waits for
// it; answers the manifest, or the start-up failure message.
std::variant<ApplicationManifest, std::string> build_manifest_on_context_thread(AssetSet assets);

}  // namespace varu
