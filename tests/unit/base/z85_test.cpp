/*
 * Tests the Z85 encoder and the invoke key maker. z85_encode takes bytes in groups of four and
 * writes each group as five characters of kAlphabet. It returns no value when the length is not a
 * multiple of four. make_invoke_key returns twenty such characters, and two calls give different
 * keys.
 */
#include "host/base/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace varu {
namespace {

// The 85 characters in digit order: index 0 is '0' and index 82 is '%'.
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(Z85Encode, PublishedVector) {
  const std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85Encode, ExtremeGroups) {
  // 0xFFFFFFFF is 4294967295, below 85^5 = 4437053125. Its base-85 digits are 82, 23, 54, 12, 0,
  // giving "%nSc0", while the all-zero group gives "00000".
  const std::array<std::uint8_t, 8> bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // The largest group still fits five digits.
  EXPECT_EQ(z85_encode(bytes), "00000%nSc0");
  // An empty input counts as a multiple of four and encodes to an empty string rather than a
  // refusal.
  EXPECT_EQ(z85_encode({}), "");
}

TEST(Z85Encode, RefusesLengthsNotAMultipleOfFour) {
  // 5 and 17 show that a single byte past full groups is refused too.
  for (std::size_t length : {1u, 2u, 3u, 5u, 15u, 17u}) {
    const std::vector<std::uint8_t> bytes(length, 0x41);
    EXPECT_FALSE(z85_encode(bytes).has_value()) << length;
  }
}

TEST(InvokeKey, TwentyCharactersOfTheAlphabet) {
  const std::string key = make_invoke_key();
  ASSERT_EQ(key.size(), 20u);
  for (char c : key) EXPECT_NE(kAlphabet.find(c), std::string_view::npos) << c;
}

TEST(InvokeKey, EachKeyIsFresh) { EXPECT_NE(make_invoke_key(), make_invoke_key()); }

}  // namespace
}  // namespace varu
