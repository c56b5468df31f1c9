/*
 * Checks is_valid_utf8 and to_valid_utf8, which puts U+FFFD in place of invalid bytes. It also
 * checks quoted_for_display, which wraps a string in double quotes and escapes quotes,
 * backslashes, control characters and invalid bytes.
 */
#include "host/utf8_text.h"

#include <gtest/gtest.h>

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
  // Forbidden forms get one replacement per byte, while a sequence cut short gets a single one for
  // all its bytes; an embedded NUL is valid and kept.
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

}  // namespace
}  // namespace varu
