#pragma once
// Checking and repairing UTF-8 text held in byte strings.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varu {

// Decodes the code point at `pos` and moves `pos` past it. An ill-formed
// sequence answers nothing and moves past its maximal subpart, the unit that
// one U+FFFD replaces (Unicode, chapter 3, "U+FFFD substitution").
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

// Where the well-formed text that starts at `pos` ends: the position of the
// first ill-formed sequence after it, or the text's size.
std::size_t valid_utf8_end(std::string_view text, std::size_t pos = 0);

// Whether every byte belongs to a well-formed sequence (NUL bytes included).
bool is_valid_utf8(std::string_view text);

// The text with each ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);
void append_valid_utf8(std::string& out, std::string_view text);

// Appends the text as a JSON string, in double quotes: ill-formed sequences
// become U+FFFD as in to_valid_utf8, and the escapes are the JSON writer's
// (\" \\ \b \f \n \r \t, \u00xx for other control characters); every
// other character is written as its own bytes.
void append_json_string(std::string& out, std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

// JSON text as a web page's JSON.stringify gives it, made fit for a strict
// parser: a \uD800-\uDFFF escape that is not half of a pair becomes \uFFFD,
// a surrogate encoded as UTF-8 bytes (ED A0..BF xx) becomes one U+FFFD, and
// any other ill-formed sequence becomes U+FFFD. Everything else is kept as it
// is, byte for byte.
std::string repair_page_json(std::string_view json);

// The text in double quotes with \" \\ \n \r \t \0, \u{..} for other control
// characters and \x.. for bytes that are not UTF-8: readable in an error text.
std::string quoted_for_display(std::string_view text);

}  // namespace varu
