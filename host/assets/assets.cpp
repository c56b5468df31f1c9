/*
 * Serves the embedded page files. A request path loses its query, fragment and trailing slash, is
 * percent-decoded, then looked up by key through a chain of fallbacks that ends at index.html. The
 * entry that matches is decompressed whole into memory and given a content type from its
 * extension. Lookups scan the table in order, and a stream that fails to decode counts as absent,
 * so the next fallback is tried.
 */
#include "host/assets/assets.h"

#include <brotli/decode.h>

#include <memory>

namespace varu {

namespace {

struct BrotliDecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using BrotliDecoderPtr = std::unique_ptr<BrotliDecoderState, BrotliDecoderDeleter>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" with two hex digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%" among the last two bytes stays; "a%20b"
    // becomes "a b".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<AssetResponse> load(const AssetSet& assets, const std::string& key) {
  const EmbeddedAsset* asset = assets.find(key);
  if (!asset) return std::nullopt;
  auto bytes = brotli_decompress(asset->data, asset->size);
  if (!bytes) return std::nullopt;  // a broken stream counts as absent
  return AssetResponse{key, content_type_for(key), std::move(*bytes)};
}

}  // namespace

const EmbeddedAsset* AssetSet::find(std::string_view key) const {
  for (const EmbeddedAsset& asset : *this) {
    // Entries with a null key are skipped; with duplicate keys the first one wins.
    if (asset.key && key == asset.key) return &asset;
  }
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(const std::uint8_t* data, std::size_t size) {
  BrotliDecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  const std::uint8_t* next_in = data;
  // A null pointer counts as empty input, which the decoder answers with needing more input, so
  // the result is nothing.
  std::size_t available_in = data ? size : 0;
  for (;;) {
    // With no output buffer, the decoder keeps what it decodes internally until
    // BrotliDecoderTakeOutput takes it below.
    std::size_t available_out = 0;
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                      nullptr, nullptr);
    // Take whatever the decoder has ready before looking at the result.
    std::size_t ready = 0;
    while (const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &ready)) {
      if (ready == 0) break;
      out.insert(out.end(), chunk, chunk + ready);
    }
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not one brotli stream.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // The decoder holds more output than it handed over, so the loop runs again to take it.
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    // Reached only for a result value outside the four handled above.
    return std::nullopt;
  }
}

std::string content_type_for(std::string_view key) {
  const auto slash = key.rfind('/');
  // The extension comes from the last path segment only, so "/a.b/c" has none and is served as
  // application/octet-stream.
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  const auto extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (extension == "html") return "text/html";
  if (extension == "css") return "text/css";
  if (extension == "js") return "text/javascript";
  if (extension == "png") return "image/png";
  if (extension == "json") return "application/json";
  if (extension == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

std::optional<AssetResponse> get_asset(const AssetSet& assets, std::string_view request_path,
                                       const DebugLog& debug) {
  const auto say = [&](const std::string& message) {
    if (debug) debug(message);
  };

  // Query and fragment are cut before decoding, so an encoded "?" stays part of the name.
  std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  // The bare origin "/" is empty once its slash is removed, so it is served index.html.
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // For "/about" the keys tried are "/about", "/about.html", "/about/index.html", then
  // "/index.html".
  if (auto found = load(assets, "/" + path)) return found;

  say("Asset `" + path + "` not found; fallback to " + path + ".html");
  if (auto found = load(assets, "/" + path + ".html")) return found;

  say("Asset `" + path + "` not found; fallback to " + path + "/index.html");
  if (auto found = load(assets, "/" + path + "/index.html")) return found;

  say("Asset `" + path + "` not found; fallback to index.html");
  return load(assets, "/index.html");
}

}  // namespace varu
