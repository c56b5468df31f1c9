/*
 * Tests the lookup of embedded, Brotli-compressed page assets. The fixture compresses a few pages
 * into EmbeddedAsset entries for an AssetSet. get_asset strips the query and fragment, decodes
 * escapes, and tries the key, then key.html, key/index.html and /index.html, logging one debug
 * line per miss. Separate tests cover brotli_decompress on good and broken streams, and
 * content_type_for by extension.
 */
#include "host/assets/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace varu {
namespace {

// The buffer is sized to Brotli's worst-case bound, then shrunk to the size the encoder wrote.
std::vector<std::uint8_t> compress(const std::string& text, int quality = BROTLI_DEFAULT_QUALITY) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A small page set: a panel, a note page, a folder with its own index, a
// script, and one file whose stream is corrupt.
class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() {
    add("/index.html", compress("<panel>"));
    add("/note.html", compress("<note>"));
    add("/guide/index.html", compress("<guide>"));
    add("/assets/main-AbCd.js", compress("main();"));
    auto broken = compress("<broken>");
    // Half a valid stream plus an 0xFF byte, so decompression of /broken.html fails.
    broken.resize(broken.size() / 2);
    broken.push_back(0xFF);
    add("/broken.html", broken);
    // entries_ points into keys_ and streams_, so it is built only after every add. Growing those
    // vectors can move the strings' characters and invalidate the pointers.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      entries_.push_back({keys_[i].c_str(), streams_[i].data(), streams_[i].size()});
    }
    set_ = AssetSet(entries_.data(), entries_.size());
  }
  void add(std::string key, std::vector<std::uint8_t> stream) {
    keys_.push_back(std::move(key));
    streams_.push_back(std::move(stream));
  }

  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<EmbeddedAsset> entries_;
  AssetSet set_;
};

TEST_F(AssetsTest, RequestPathsAndTheirFallbacks) {
  struct Case {
    std::string_view request;
    std::string_view key;
    std::vector<std::string> debug;
  };
  // Example trace for "/guide": guide.html is missing and logs a line, guide/index.html matches,
  // so there are two lines. The query, the fragment and a trailing slash are dropped, and %2E
  // decodes to '.'.
  const Case cases[] = {
      {"/", "/index.html", {}},
      {"", "/index.html", {}},
      {"/index.html/", "/index.html", {}},
      {"/note.html?id=3", "/note.html", {}},
      {"/note.html#top", "/note.html", {}},
      {"/note%2Ehtml", "/note.html", {}},
      {"/note", "/note.html", {"Asset `note` not found; fallback to note.html"}},
      {"/note/?id=3", "/note.html", {"Asset `note` not found; fallback to note.html"}},
      {"/guide",
       "/guide/index.html",
       {"Asset `guide` not found; fallback to guide.html", "Asset `guide` not found; fallback to guide/index.html"}},
      {"/assets/unknown-XXXX.js",
       "/index.html",
       {"Asset `assets/unknown-XXXX.js` not found; fallback to assets/unknown-XXXX.js.html",
        "Asset `assets/unknown-XXXX.js` not found; fallback to assets/unknown-XXXX.js/index.html",
        "Asset `assets/unknown-XXXX.js` not found; fallback to index.html"}},
      // A stream that cannot be decompressed counts as absent at its step.
      {"/broken.html",
       "/index.html",
       {"Asset `broken.html` not found; fallback to broken.html.html",
        "Asset `broken.html` not found; fallback to broken.html/index.html",
        "Asset `broken.html` not found; fallback to index.html"}},
      {"/broken",
       "/index.html",
       {"Asset `broken` not found; fallback to broken.html", "Asset `broken` not found; fallback to broken/index.html",
        "Asset `broken` not found; fallback to index.html"}},
      // Bad escapes stay as written.
      {"/%zz%4", "/index.html",
       {"Asset `%zz%4` not found; fallback to %zz%4.html", "Asset `%zz%4` not found; fallback to %zz%4/index.html",
        "Asset `%zz%4` not found; fallback to index.html"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> debug;
    const auto found = get_asset(set_, c.request, [&](const std::string& line) { debug.push_back(line); });
    ASSERT_TRUE(found.has_value()) << c.request;
    EXPECT_EQ(found->key, c.key) << c.request;
    EXPECT_EQ(debug, c.debug) << c.request;
  }
}

TEST_F(AssetsTest, AnswersTheUnpackedBytesAndTheirType) {
  const auto note = get_asset(set_, "/note.html?id=7", nullptr);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(text_of(note->bytes), "<note>");
  EXPECT_EQ(note->content_type, "text/html");
  const auto script = get_asset(set_, "/assets/main-AbCd.js", {});
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(text_of(script->bytes), "main();");
  EXPECT_EQ(script->content_type, "text/javascript");
}

TEST_F(AssetsTest, OddDecodedBytesAreOnlyKeys) {
  // Decoded dot segments, a NUL, invalid UTF-8 and doubled slashes all miss every key and end at
  // /index.html.
  for (std::string_view request : {"/%2e%2e/%2e%2e/etc/passwd", "/%00", "/%ff%fe", "/..", "//", "%2F", "/%2F%2F"}) {
    const auto found = get_asset(set_, request, [](const std::string&) {});
    ASSERT_TRUE(found.has_value()) << request;
    EXPECT_EQ(found->key, "/index.html") << request;
  }
}

TEST(GetAsset, FailsWhenEvenTheIndexIsMissing) {
  const auto stream = compress("<note>");
  const std::array<EmbeddedAsset, 1> entries{{{"/note.html", stream.data(), stream.size()}}};
  int lines = 0;
  // Three fallback lines are logged before the lookup fails without /index.html. An empty AssetSet
  // also fails for "/".
  EXPECT_FALSE(get_asset(AssetSet(entries.data(), entries.size()), "/x", [&](const std::string&) { ++lines; }));
  EXPECT_EQ(lines, 3);
  EXPECT_FALSE(get_asset(AssetSet(), "/", nullptr));
}

TEST(BrotliDecompress, RoundTripAndBrokenStreams) {
  std::string big;
  // The input grows past 3,000,000 bytes, and quality 1 keeps compressing it quick.
  for (int i = 0; big.size() < 3'000'000; ++i) big += std::to_string(i * 7919) + ",";
  // Far more output than the decoder hands out at once.
  const auto stream = compress(big, 1);
  const auto unpacked = brotli_decompress(stream.data(), stream.size());
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_EQ(text_of(*unpacked), big);

  auto truncated = stream;
  truncated.resize(truncated.size() - 10);
  auto trailing = stream;
  trailing.push_back(0x00);
  const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'b', 'r'};
  // A truncated stream, one with a trailing byte, non-Brotli bytes and an empty input must all
  // fail; extra bytes after a complete stream count as broken.
  for (const auto& bad : {truncated, trailing, garbage, std::vector<std::uint8_t>{}}) {
    EXPECT_FALSE(brotli_decompress(bad.data(), bad.size()).has_value()) << bad.size();
  }
  EXPECT_FALSE(brotli_decompress(nullptr, 0).has_value());
}

TEST(ContentType, ByExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/main-C86bPjfA.css", "text/css"},
      {"/assets/ContextMenuShared-DtbH4p9J.js", "text/javascript"},
      {"/image/icon-source.png", "image/png"},
      {"/data/x.json", "application/json"},
      {"/icon.svg", "image/svg+xml"},
      {"/LICENSE", "application/octet-stream"},
      {"/dir.html/file", "application/octet-stream"},
  };
  // Only the last path segment's extension counts: "/dir.html/file" has none and gets the
  // octet-stream default.
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

}  // namespace
}  // namespace varu
