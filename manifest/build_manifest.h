#pragma once
#include "host/api/manifest_types.h"

namespace varu {

// The application's fixed configuration, assembled from constants.
ApplicationManifest build_manifest(AssetSet assets);

}  // namespace varu
