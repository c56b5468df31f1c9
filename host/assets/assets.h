#pragma once
// The page files embedded in the executable, each one brotli stream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varu {

struct EmbeddedAsset {
  const char* key;  // path below the local origin with a leading "/"
  const std::uint8_t* data;
  std::size_t size;
};

class AssetSet {
 public:
  AssetSet() = default;
  AssetSet(const EmbeddedAsset* begin, std::size_t count) : begin_(begin), count_(count) {}
  const EmbeddedAsset* find(std::string_view key) const;
  std::size_t size() const { return count_; }
  const EmbeddedAsset* begin() const { return begin_; }
  const EmbeddedAsset* end() const { return begin_ + count_; }

 private:
  const EmbeddedAsset* begin_ = nullptr;
  std::size_t count_ = 0;
};

struct AssetResponse {
  std::string key;           // the key that answered, e.g. "/index.html"
  std::string content_type;  // "text/html", "text/css", "text/javascript", "image/png", ...
  std::vector<std::uint8_t> bytes;
};

using DebugLog = std::function<void(const std::string& message)>;

// Answers a request path of the local origin (query and fragment allowed)
// with the file that serves it, falling back as the page router expects;
// every fallback leaves one debug line.
std::optional<AssetResponse> get_asset(const AssetSet& assets, std::string_view request_path,
                                       const DebugLog& debug);

// Decompresses one brotli stream; nothing when it is not one.
std::optional<std::vector<std::uint8_t>> brotli_decompress(const std::uint8_t* data, std::size_t size);

std::string content_type_for(std::string_view key);

}  // namespace varu
