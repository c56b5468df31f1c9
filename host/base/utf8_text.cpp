/*
 * Checks, decodes, repairs and escapes UTF-8 held in byte strings. well_formed_length holds the
 * table of well-formed sequences, and decode_utf8 decides how far one ill-formed part reaches. The
 * checking, repairing and escaping functions copy well-formed runs in one piece and handle only
 * the bytes that differ. To pass over long ASCII runs quickly, they test eight bytes as one 64-bit
 * word.
 */
#include "host/base/utf8_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace varu {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Eight bytes of text as one word, so that plain runs are passed over a word at a time.
std::uint64_t load8(const char* at) {
  // memcpy reads a word at any alignment. The tests below ask about every byte of the word, so the
  // machine's byte order does not matter.
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

bool has_non_ascii(std::uint64_t word) { return (word & kHighBits) != 0; }

// Whether some byte of the word equals `byte` (exact as a yes or no, though
// not as to which byte).
bool has_byte(std::uint64_t word, unsigned char byte) {
  // x has a zero byte exactly where the word holds `byte`. Subtracting 0x01 from a zero byte
  // borrows and sets its top bit, and `& ~x` drops bytes whose top bit was already set. For '"'
  // (0x22), a byte 0x22 gives x = 0x00, and 0x00 - 0x01 = 0xFF is flagged. A borrow can also flag
  // a byte above a real zero, which is why only the yes or no is exact.
  const std::uint64_t x = word ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighBits) != 0;
}

// Whether some byte is below 0x20 or at or above 0x80, or is '"' or '\\':
// the bytes a JSON string writer must look at one by one.
bool has_json_special(std::uint64_t word) {
  // A byte below 0x20 borrows when 0x20 is subtracted: 0x0A - 0x20 = 0xEA, top bit set. `& ~word`
  // drops bytes already at 0x80 or above, which has_non_ascii reports anyway.
  const bool control = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
  return control || has_non_ascii(word) || has_byte(word, '"') || has_byte(word, '\\');
}

// The length of the well-formed sequence at `pos`, or 0 when it is ill-formed.
std::size_t well_formed_length(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  // 0x80..0xBF are continuation bytes and cannot lead, and 0xC0 and 0xC1 could only start overlong
  // two-byte forms.
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
  if (lead < 0xF0) {
    // For example, E0 80 80 would spell U+0000 in three bytes and is refused, and ED A0 80
    // (U+D800) is refused by the limit on the next line.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    return left >= 3 && in(p[1], low, high) && in(p[2], 0x80, 0xBF) ? 3 : 0;
  }
  if (lead < 0xF5) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    return left >= 4 && in(p[1], low, high) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
  }
  // Leads 0xF5..0xFF would encode values above U+10FFFF or are never valid.
  return 0;
}

}  // namespace

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  // The caller must keep pos below text.size(); text[pos] is read unchecked.
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (in(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (in(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
    if (lead == 0xED) second_high = 0x9F;  // no surrogates
  } else if (in(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A byte that cannot start a sequence is one ill-formed part on its own.
    ++pos;
    return std::nullopt;
  }
  // Keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For C3 A9:
  // 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const std::size_t at = pos + i;
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    if (at >= text.size() || !in(static_cast<unsigned char>(text[at]), low, high)) {
      // The offending byte is left unconsumed so it can start the next sequence. With F0 90 41,
      // pos stops on 0x41: F0 90 becomes one U+FFFD and 'A' is kept.
      pos = at;
      return std::nullopt;
    }
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  pos += length;
  return code_point;
}

std::size_t valid_utf8_end(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  while (pos < size) {
    // Text is mostly ASCII: eight bytes at a time while none has its top bit set.
    while (pos + 8 <= size && !has_non_ascii(load8(text.data() + pos))) pos += 8;
    if (pos >= size) break;
    const std::size_t length = well_formed_length(text, pos);
    // The ill-formed sequence's start is answered; everything before it is well formed.
    if (length == 0) return pos;
    pos += length;
  }
  return size;
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_end(text, 0) == text.size(); }

// No range check is made; for example, U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_valid_utf8(std::string& out, std::string_view text) {
  // Each pass copies one well-formed run, then replaces one ill-formed part. decode_utf8 always
  // moves pos by at least one byte, so the loop ends.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = valid_utf8_end(text, pos);
    out.append(text.data() + pos, end - pos);
    if (end == text.size()) break;
    pos = end;
    decode_utf8(text, pos);  // moves past the ill-formed part that one U+FFFD replaces
    out += kReplacement;
  }
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  // This is only a guess: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  append_valid_utf8(out, text);
  return out;
}

namespace {

std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  // Nothing is answered when fewer than four characters remain or any of them is not a hex digit.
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

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string repair_page_json(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  const std::size_t size = json.size();
  std::size_t kept = 0;  // json[kept, pos) is still to be copied as it is
  const auto keep_to = [&](std::size_t end) {
    out.append(json.data() + kept, end - kept);
    kept = end;
  };
  // Bytes from kept up to pos are copied only when a replacement must be written or the text ends.
  for (std::size_t pos = 0; pos < size;) {
    // Runs without quotes, backslashes or non-ASCII bytes are copied whole.
    while (pos + 8 <= size) {
      const std::uint64_t word = load8(json.data() + pos);
      if (has_non_ascii(word) || has_byte(word, '"') || has_byte(word, '\\')) break;
      pos += 8;
    }
    if (pos >= size) break;
    const char c = json[pos];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      // Escapes are looked at only inside strings, and only when a character follows the
      // backslash.
      if (in_string && c == '\\' && pos + 1 < size) {
        if (json[pos + 1] != 'u') {  // a two-character escape, \\ and \" included
          pos += 2;
          continue;
        }
        const auto unit = hex4(json, pos + 2);
        if (!unit || (!is_high_surrogate(*unit) && !is_low_surrogate(*unit))) {
          pos += 2;  // the parser judges whatever else follows \u
          continue;
        }
        // A high surrogate followed at once by a low one is a pair and is kept: two six-character
        // escapes, twelve bytes.
        if (is_high_surrogate(*unit) && pos + 12 <= size && json[pos + 6] == '\\' && json[pos + 7] == 'u') {
          if (const auto low = hex4(json, pos + 8); low && is_low_surrogate(*low)) {
            pos += 12;
            continue;
          }
        }
        keep_to(pos);
        out += "\\uFFFD";
        pos += 6;
        kept = pos;
        continue;
      }
      // Escaped quotes were skipped above, so only unescaped quotes toggle in_string.
      if (c == '"') in_string = !in_string;
      ++pos;
      continue;
    }
    if (const std::size_t length = well_formed_length(json, pos); length > 0) {
      pos += length;
      continue;
    }
    // decode_utf8 alone would take ED A0 80 as three ill-formed parts, since after ED it allows
    // only 80..9F. That would give three U+FFFD where the branch below gives one.
    keep_to(pos);
    // A surrogate carried as its own three UTF-8 bytes is one character.
    if (byte == 0xED && pos + 2 < size && in(static_cast<unsigned char>(json[pos + 1]), 0xA0, 0xBF) &&
        in(static_cast<unsigned char>(json[pos + 2]), 0x80, 0xBF))
      pos += 3;
    else
      decode_utf8(json, pos);
    out += kReplacement;
    kept = pos;
  }
  // This also copies the tail left after the last replacement.
  keep_to(size);
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t size = text.size();
  out += '"';
  std::size_t kept = 0;
  const auto keep_to = [&](std::size_t end) {
    out.append(text.data() + kept, end - kept);
    kept = end;
  };
  for (std::size_t pos = 0; pos < size;) {
    while (pos + 8 <= size && !has_json_special(load8(text.data() + pos))) pos += 8;
    if (pos >= size) break;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      if (const std::size_t length = well_formed_length(text, pos); length > 0) {
        pos += length;
        continue;
      }
      keep_to(pos);
      decode_utf8(text, pos);
      out += kReplacement;
      kept = pos;
      continue;
    }
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      ++pos;
      continue;
    }
    keep_to(pos);
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    // Moves past the escaped byte, so the next copy starts after it.
    kept = ++pos;
  }
  keep_to(size);
  out += '"';
}

std::string quoted_for_display(std::string_view text) {
  std::string out = "\"";
  char hex[16];
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const auto cp = decode_utf8(text, pos);
    if (!cp) {
      // Each byte of the ill-formed part is shown on its own; F0 90 becomes \xF0\x90.
      for (std::size_t i = start; i < pos; ++i) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i]));
        out += hex;
      }
      continue;
    }
    switch (*cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (*cp < 0x20 || *cp == 0x7F) {
          std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(*cp));
          out += hex;
        } else {
          // Printable characters keep their original bytes.
          out.append(text.substr(start, pos - start));
        }
    }
  }
  return out + "\"";
}

}  // namespace varu
