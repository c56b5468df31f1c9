/*
 * Checks the host's bulk UTF-8 routines against plain per-character reference forms built on
 * decode_utf8 and append_utf8. The routines are validity, repair to valid text, JSON string
 * writing and repair of a page's JSON. expect_as_reference runs one byte string through all four
 * pairs. Fixed cases are shifted across word offsets, and random byte strings come from a seeded
 * generator. Further tests pin exact outputs: which bytes become U+FFFD, how quoted_for_display
 * escapes text, and what parse_page_json keeps of lone surrogate escapes.
 */
#include "host/base/utf8_text.h"

#include <gtest/gtest.h>

#include <random>

#include "host/base/json.h"

namespace varu {
namespace {

// The plain character-by-character forms that the bulk functions must answer
// exactly as.
namespace reference {

// Inclusive range test on one byte, used by the encoded-surrogate check in repair_page_json.
bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// Valid only if every decode_utf8 step from the start succeeds; an empty text is valid because the
// loop never runs.
bool is_valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!decode_utf8(text, pos)) return false;
  return true;
}

// Copies each decodable sequence's bytes unchanged and writes one U+FFFD per failed step, so the
// replacement count follows how far decode_utf8 moves pos on failure: three for "\xED\xA0\x80",
// one for "\xE2\x82", as the cases below show. The loop ends only because decode_utf8 advances pos
// even when it fails.
std::string to_valid(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (decode_utf8(text, pos))
      out.append(text.substr(start, pos - start));
    else
      append_utf8(out, U'\uFFFD');
  }
  return out;
}

// Reads exactly four hex digits of either case starting at `at`; a short tail or any other
// character gives nullopt. For "d83D" the value builds up as 0xD, 0xD8, 0xD83, 0xD83D.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return value;
}

// UTF-16 high (leading) surrogate range; the next line is the low (trailing) range.
bool high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string repair_page_json(std::string_view json) {
  std::string out;
  // Toggled by each quote not consumed as an escape; escapes are honoured only while it is set, so
  // backslashes outside strings are copied as plain bytes.
  bool in_string = false;
  for (std::size_t pos = 0; pos < json.size();) {
    const char c = json[pos];
    // A backslash as the very last byte has no partner and falls through to the ASCII branch.
    if (in_string && c == '\\' && pos + 1 < json.size()) {
      if (json[pos + 1] != 'u') {
        out.append(json.substr(pos, 2));
        pos += 2;
        continue;
      }
      const auto unit = hex4(json, pos + 2);
      if (!unit || (!high(*unit) && !low(*unit))) {
        out.append(json.substr(pos, 2));
        pos += 2;
        continue;
      }
      if (high(*unit) && pos + 12 <= json.size() && json[pos + 6] == '\\' && json[pos + 7] == 'u') {
        if (const auto second = hex4(json, pos + 8); second && low(*second)) {
          out.append(json.substr(pos, 12));
          pos += 12;
          continue;
        }
      }
      out += "\\uFFFD";
      pos += 6;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      if (c == '"') in_string = !in_string;
      out += c;
      ++pos;
      continue;
    }
    // 0xED followed by A0–BF is the UTF-8 form of a surrogate; here its three bytes become one
    // U+FFFD, where to_valid would give three.
    if (byte == 0xED && pos + 2 < json.size() && in(static_cast<unsigned char>(json[pos + 1]), 0xA0, 0xBF) &&
        in(static_cast<unsigned char>(json[pos + 2]), 0x80, 0xBF)) {
      append_utf8(out, U'\uFFFD');
      pos += 3;
      continue;
    }
    const std::size_t start = pos;
    if (decode_utf8(json, pos))
      out.append(json.substr(start, pos - start));
    else
      append_utf8(out, U'\uFFFD');
  }
  return out;
}

// The JSON writer's string: the repaired text dumped by nlohmann.
std::string json_string(std::string_view text) { return dump_json(Json(to_valid(text))); }

}  // namespace reference

// Every bulk function against its reference on one byte string.
void expect_as_reference(const std::string& bytes) {
  const std::string shown = quoted_for_display(bytes);
  EXPECT_EQ(is_valid_utf8(bytes), reference::is_valid(bytes)) << shown;
  EXPECT_EQ(to_valid_utf8(bytes), reference::to_valid(bytes)) << shown;
  std::string written;
  // append_json_string appends, so written starts empty to compare the whole output.
  append_json_string(written, bytes);
  EXPECT_EQ(written, reference::json_string(bytes)) << shown;
  // The same bytes as a page's message carries them, inside and outside a string.
  for (const std::string& json : {"{\"c\":\"" + bytes + "\"}", bytes, "[\"" + bytes})
    EXPECT_EQ(repair_page_json(json), reference::repair_page_json(json)) << quoted_for_display(json);
}

// Runs of ASCII around each case put the interesting bytes at every offset
// of an eight-byte word and across the boundary of two.
const std::string kAscii = "plain ascii text, long enough to span words";

// `what` names the case in SCOPED_TRACE so a failure shows which case broke.
struct Case {
  const char* what;
  std::string bytes;
};

// The last case is JSON escape text written as plain ASCII, so only repair_page_json treats it
// differently from ordinary text.
const Case kCases[] = {
    {"empty", ""},
    {"plain", "plain"},
    {"NUL", std::string("nul\0in\0\0side", 13)},
    {"quotes, backslashes and control characters", "a\"b\\c\n\r\t\b\f\x01\x1F\x7F/"},
    {"two- and three-byte characters", "caf\xC3\xA9 \xE7\x93\xA6\xE9\xB2\x81 \xEF\xBB\xBF"},
    {"four-byte characters", "\xF0\x9F\x93\x9D\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"an invalid byte at the start", "\xFF" "abc"},
    {"an invalid byte in the middle", "ab\x80" "cd"},
    {"an invalid byte at the end", "abcd\xFE"},
    {"a lone high surrogate", "a\xED\xA0\xBDz"},
    {"a lone low surrogate", "a\xED\xB3\x9Dz"},
    {"a pair of surrogates as six bytes", "\xED\xA0\xBD\xED\xB3\x9D"},
    {"a surrogate cut short", "\xED\xA0"},
    {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xE0\x9F\xBF\xF0\x80\x80\xAF\xF0\x8F\xBF\xBF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80"},
    {"sequences cut short", "\xE2\x82 x \xF0\x9F\x93 y \xC3"},
    {"a sequence cut short at the end", "a\xF0\x9F\x93"},
    {"stray continuation bytes", "\x80\xBF\x80"},
    {"escapes a page's JSON carries", "\\ud83d \\ud83d\\udcdd \\udcdd \\uD83Dz \\\\ud83d \\u00e9 \\u12"},
};

TEST(Utf8Text, BulkFunctionsAnswerAsCharacterByCharacter) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    expect_as_reference(c.bytes);
    // Prefixes of zero to nine ASCII characters, each followed by the whole of kAscii.
    for (std::size_t cut = 0; cut <= 9; ++cut) expect_as_reference(kAscii.substr(0, cut) + c.bytes + kAscii);
  }
}

// Random byte strings drawn mostly from the bytes that start, continue or
// break a sequence or an escape, between runs of plain text.
TEST(Utf8Text, BulkFunctionsAnswerAsCharacterByCharacterOnRandomBytes) {
  static const unsigned char kBytes[] = {'a', ' ', '"', '\\', 'u', 'd', '8', 'D', 'c', '0', 0x00, 0x01, 0x1F,
                                         0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                         0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // A fixed seed makes every run draw the same 20000 strings, so a failure can be replayed.
  std::mt19937 random(20261218);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Up to 47 pieces; a piece may be an ASCII run, so the byte length can be larger.
    const std::size_t length = random() % 48;
    for (std::size_t i = 0; i < length; ++i) {
      // One roll in eight appends up to eleven characters of kAscii, one in eight any byte, and
      // the other six a byte from kBytes.
      const auto roll = random() % 8;
      if (roll == 0) bytes += kAscii.substr(0, random() % 12);
      else if (roll == 1) bytes += static_cast<char>(random() % 256);
      else bytes += static_cast<char>(kBytes[random() % sizeof kBytes]);
    }
    expect_as_reference(bytes);
    if (::testing::Test::HasFailure()) break;  // one shown fault is enough
  }
}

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
  // The expected repairs replace each byte of an overlong, surrogate or above-range sequence one
  // by one. A cut-short start of a valid sequence gives a single U+FFFD.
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
  // Text after the object makes parsing fail, so the escape outside the string never becomes a
  // replacement.
  EXPECT_FALSE(parse_page_json(R"({"c":1} \ud83d)", error));
  EXPECT_FALSE(parse_page_json(R"({"c":"unended)", error));
  // error is filled in whenever parsing fails.
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace varu
