#include "host/base/utf8_text.h"

#include <cstdio>

namespace varu {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

}  // namespace

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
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
    ++pos;
    return std::nullopt;
  }
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const std::size_t at = pos + i;
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    if (at >= text.size() || !in(static_cast<unsigned char>(text[at]), low, high)) {
      pos = at;
      return std::nullopt;
    }
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  pos += length;
  return code_point;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!decode_utf8(text, pos)) return false;
  return true;
}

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

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (decode_utf8(text, pos))
      out.append(text.substr(start, pos - start));
    else
      append_utf8(out, U'\uFFFD');
  }
  return out;
}

namespace {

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

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string repair_page_json(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  for (std::size_t pos = 0; pos < json.size();) {
    const char c = json[pos];
    if (in_string && c == '\\' && pos + 1 < json.size()) {
      if (json[pos + 1] != 'u') {  // a two-character escape, \\ and \" included
        out.append(json.substr(pos, 2));
        pos += 2;
        continue;
      }
      const auto unit = hex4(json, pos + 2);
      if (!unit || (!is_high_surrogate(*unit) && !is_low_surrogate(*unit))) {
        out.append(json.substr(pos, 2));  // the parser judges whatever else follows \u
        pos += 2;
        continue;
      }
      if (is_high_surrogate(*unit) && pos + 12 <= json.size() && json[pos + 6] == '\\' && json[pos + 7] == 'u') {
        if (const auto low = hex4(json, pos + 8); low && is_low_surrogate(*low)) {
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
    // A surrogate carried as its own three UTF-8 bytes is one character.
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

std::string quoted_for_display(std::string_view text) {
  std::string out = "\"";
  char hex[16];
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const auto cp = decode_utf8(text, pos);
    if (!cp) {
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
          out.append(text.substr(start, pos - start));
        }
    }
  }
  return out + "\"";
}

}  // namespace varu
