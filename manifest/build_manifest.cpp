#include "manifest/build_manifest.h"

namespace varu {

ApplicationManifest build_manifest(AssetSet assets) {
  ApplicationManifest m;
  m.identifier = "com.divaverir.varunotes";
  m.name = "Varu Notes";
  m.version = "0.1.0";
  m.assets = assets;
  return m;
}

}  // namespace varu
