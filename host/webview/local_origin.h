#pragma once
// The application's local origin, varu://localhost/, served from the embedded pages.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "host/assets/assets.h"

namespace varu {

inline constexpr std::string_view kLocalScheme = "varu";
inline constexpr std::string_view kLocalOrigin = "varu://localhost";

// The URL of a path of the local origin ("index.html", "/note.html?id=3").
std::string local_url(std::string_view path);

// Whether a page address belongs to the local origin.
bool is_local_origin_url(std::string_view url);

// Registers the scheme on the context (secure and CORS-enabled, so that
// top-level loads reach the handler); `assets` must outlive the context.
void register_local_origin(WebKitWebContext* context, const AssetSet* assets);

}  // namespace varu
