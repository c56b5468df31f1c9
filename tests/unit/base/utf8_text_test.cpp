#include "host/base/utf8_text.h"

#include <gtest/gtest.h>

#include "host/base/json.h"

namespace varu {
namespace {

TEST(Utf8Text, ValidityAndRepair) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string bytes;
    bool valid;
    std::string repaired;
  } cases[] = {
      {"plain", true, "plain"},
      {std::string("nul\0inside", 10), true, std::string("nul\0inside", 10)},
      {"\xEF\xBB\xBF瓦鲁 \xF0\x9F\x93\x9D", true, "\xEF\xBB\xBF瓦鲁 \xF0\x9F\x93\x9D"},
      {"\xC0\xAF", false, r + r},                   // overlong "/"
      {"\xE0\x80\xAF", false, r + r + r},           // overlong, three bytes
      {"\xED\xA0\x80", false, r + r + r},           // a surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},   // above U+10FFFF
      {"\xE2\x82 x", false, r + " x"},              // cut short: one replacement
      {"a\xF0\x9F\x93", false, "a" + r},            // cut short at the end
      {"\xFF\xFE", false, r + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << quoted_for_display(c.bytes);
    EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired) << quoted_for_display(c.bytes);
  }
}

TEST(Utf8Text, QuotedForDisplay) {
  EXPECT_EQ(quoted_for_display("D:"), "\"D:\"");
  EXPECT_EQ(quoted_for_display("a\"b\\c\n\t\x01 瓦"), "\"a\\\"b\\\\c\\n\\t\\u{1} 瓦\"");
  EXPECT_EQ(quoted_for_display("D\xFF\xE2\x82:"), "\"D\\xFF\\xE2\\x82:\"");
}

// What a page's JSON.stringify hands over for a text with half an emoji in
// it, and what the host then holds: U+FFFD for each lone half, every other
// character as it was.
TEST(Utf8Text, PageJsonCarriesLoneSurrogatesAsReplacement) {
  const std::string r = "\xEF\xBF\xBD";        // U+FFFD
  const std::string memo = "\xF0\x9F\x93\x9D";  // U+1F4DD
  const struct {
    const char* what;
    std::string json;
    std::string content;
  } cases[] = {
      {"a high half at the end", R"({"c":"ab\ud83d"})", "ab" + r},
      {"a low half alone", R"({"c":"\udcdd x"})", r + " x"},
      {"a high half before another character", R"({"c":"\uD83Dz"})", r + "z"},
      {"two high halves", R"({"c":"\ud83d\ud83d\udcdd"})", r + memo},
      {"a whole pair", R"({"c":"\ud83d\udcdd"})", memo},
      {"a pair as UTF-8", "{\"c\":\"" + memo + "\"}", memo},
      {"a half as its own UTF-8 bytes", "{\"c\":\"a\xED\xA0\xBD" "b\"}", "a" + r + "b"},
      {"a stray byte", "{\"c\":\"a\xFF" "b\"}", "a" + r + "b"},
      {"escaped backslashes before u", R"({"c":"\\ud83d \\\ud83d"})", "\\ud83d \\" + r},
      {"quotes and other escapes", R"({"c":"\"\n\u0000\u00e9\t"})", std::string("\"\n\0\xC3\xA9\t", 6)},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto parsed = parse_page_json(c.json, error);
    ASSERT_TRUE(parsed) << c.what << ": " << error;
    EXPECT_EQ(parsed->at("c").get<std::string>(), c.content) << c.what;
  }
  // Surrogate-looking text outside a string is no JSON either way.
  std::string error;
  EXPECT_FALSE(parse_page_json(R"({"c":1} \ud83d)", error));
  EXPECT_FALSE(parse_page_json(R"({"c":"unended)", error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace varu
