#include "host/app/web_context.h"

#include <memory>

#include "host/webview/local_origin.h"

namespace varu {

GRef<WebKitWebContext> make_web_context(const WebContextSettings& settings) {
  // One web process holds many small pages. Each leaves the garbage of its
  // start behind, which the young-generation collections that follow move to
  // the old generation, where it waits for a full collection that a settled
  // page never asks for: about 0.15 MiB a window. With every collection a
  // full one the script heap stays near what the pages hold. Set before the
  // first web process starts, which inherits it; a value the user set wins.
  g_setenv("JSC_useGenerationalGC", "false", FALSE);
  auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", settings.storage_dir.c_str(), "base-cache-directory",
      (settings.storage_dir / "cache").c_str(), nullptr));
  const std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> memory(
      webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_poll_interval(memory.get(), settings.memory_check_seconds);
  auto context = GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), "memory-pressure-settings", memory.get(), nullptr)));
  // Every window loads the same scripts and style sheets. With the
  // document-viewer model nothing stays in the web process's memory cache, so
  // each page fetched and parsed them again and kept copies of its own; the
  // browser model keeps one decoded copy that every window shares.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  register_local_origin(context.get(), settings.assets);
  return context;
}

}  // namespace varu
