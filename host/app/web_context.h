#pragma once
// The web context every window's web view shares: where the pages keep
// their storage, how often the web process measures its memory, the local
// origin the pages load from, and whether a WebDriver session may drive it.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

#include "host/assets/assets.h"
#include "host/base/glib_ptr.h"

namespace varu {

struct WebContextSettings {
  std::filesystem::path storage_dir;  // the pages' storage; its cache in "cache" below it
  // How often the web process measures its own memory against its limits
  // (WebKit's default is every 30 s).
  double memory_check_seconds = 30;
  const AssetSet* assets = nullptr;  // served as the local origin; outlives the context
};

GRef<WebKitWebContext> make_web_context(const WebContextSettings& settings);

}  // namespace varu
