/*
 * Serves the embedded assets under the local origin through a WebKit URI scheme handler, and
 * builds and recognises that origin's URLs. register_local_origin gives WebKit the asset set as
 * the handler's user data. On each request, serve checks the URL, cuts the path after the origin,
 * and answers either the asset's bytes with their content type or a not-found error.
 */
#include "host/webview/local_origin.h"

#include <memory>

#include "host/base/glib_ptr.h"
#include "host/runtime/log_sink.h"

namespace varu {

std::string local_url(std::string_view path) {
  std::string url(kLocalOrigin);
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

bool is_local_origin_url(std::string_view url) {
  const std::string prefix = std::string(kLocalOrigin) + "/";
  return url.starts_with(prefix) || url == kLocalOrigin;
}

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetSet*>(data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_local_origin_url(uri)) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  std::string_view path = uri.substr(kLocalOrigin.size());
  if (path.empty()) path = "/";
  auto found = get_asset(*assets, path, [](const std::string& line) { log(LogLevel::Debug, "varu::host::assets", line); });
  if (!found) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The stream owns the request's own buffer; nothing decompressed is kept.
  auto buffer = std::make_unique<std::vector<std::uint8_t>>(std::move(found->bytes));
  const auto length = static_cast<gint64>(buffer->size());
  // The free function deletes the vector when the last reference to the bytes goes; release below
  // hands it over so that it is freed once.
  GBytes* bytes = g_bytes_new_with_free_func(buffer->data(), buffer->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                             buffer.get());
  buffer.release();
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  auto response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), found->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_origin(WebKitWebContext* context, const AssetSet* assets) {
  const std::string scheme(kLocalScheme);
  // No destroy notify, so the context never frees the asset set; serve reads it back as const.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetSet*>(assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace varu
