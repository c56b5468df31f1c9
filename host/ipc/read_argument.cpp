/*
 * Reads an invocation's named arguments as typed values and builds the error text the page
 * receives. Each typed getter goes through require, which turns a bytes body or a missing key into
 * an error. A wrong type is described either in the decoder's wording (float_text, quoted_text) or
 * in the SQL bridge's display wording, as the reader's ValueWording picks.
 */
#include "host/ipc/read_argument.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/base/utf8_text.h"

namespace varu {
namespace {

// Pages have always seen argument errors worded the way a Rust JSON decoder
// words them, so the found value is described in those forms.

void append_exponent(std::string& out, int exponent) { out += 'e' + std::to_string(exponent); }

// Shortest digits that read back as the same double, laid out as ryu's
// "pretty" form: positional with a ".0" for whole numbers up to 16 digits,
// "0.000ddd" down to four leading zeros, otherwise "d.ddde±x" (no "+").
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) out += '-';
  // Zero keeps its sign: -0.0 gives "-0.0".
  if (value == 0) return out + "0.0";

  std::array<char, 64> buffer{};
  // Without a precision, scientific to_chars gives the shortest round-trip digits; for example,
  // 123.45 comes out as "1.2345e+02" and is split into digits "12345" and exponent 2.
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                 std::chars_format::scientific);
  if (ec != std::errc{}) return out + "0.0";  // cannot happen with 64 bytes
  std::string_view sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  int sci_exponent = 0;
  auto exp_text = sci.substr(e_pos + 1);
  // from_chars does not accept a leading plus, but reads the minus of "e-03" itself.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), sci_exponent);

  const int length = static_cast<int>(digits.size());
  const int kk = sci_exponent + 1;  // 10^(kk-1) <= value < 10^kk
  const int k = kk - length;
  // Worked cases: 1.0 has digits "1", kk 1 and k 0, and prints "1.0". 123.45 has kk 3 and prints
  // "123.45". 0.001 has kk -2 and prints "0.001". 1e20 has kk 21 and prints "1e20". 1.5e-7 has kk
  // -6 and prints "1.5e-7".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else if (length == 1) {
    out += digits;
    append_exponent(out, kk - 1);
  } else {
    out += digits.front();
    out += '.';
    out += digits.substr(1);
    append_exponent(out, kk - 1);
  }
  return out;
}

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // Example: "\xC3\xA9" leads with 0xC3, takes one extra byte and decodes to 0xE9.
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
  // reads as U+FFFD.
  if (i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t n = 1; n <= extra; ++n) {
    const auto b = static_cast<unsigned char>(s[i + n]);
    if ((b & 0xC0) != 0x80) {
      // A bad continuation consumes only the lead byte, so the bytes after it are read again, each
      // on its own.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Characters shown as \u{..}: controls, invisible format characters and
// combining marks (which would otherwise attach to the opening quote).
bool needs_unicode_escape(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x300 && cp <= 0x36F) ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF;
}

// The text in double quotes with the escapes of Rust's Debug for str.
std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(s, i);
    switch (cp) {
      case U'\0': out += "\\0"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\\': out += "\\\\"; continue;
      case U'"': out += "\\\""; continue;
      default: break;
    }
    if (needs_unicode_escape(cp)) {
      std::array<char, 16> hex{};
      std::snprintf(hex.data(), hex.size(), "\\u{%x}", static_cast<unsigned>(cp));
      out += hex.data();
    } else if (cp == 0xFFFD) {
      out += "\xEF\xBF\xBD";  // also stands in for a malformed byte
    } else {
      out += s.substr(start, i - start);
    }
  }
  return out + "\"";
}

// Examples: 5 gives "integer `5`", 1.5 gives "floating point `1.5`", and "a" gives string "a";
// arrays and objects are named only by kind.
std::string found_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted_text(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
  }
  return "null";
}

// The SQL bridge's wording: numbers as JSON writes them, text quoted for display.
std::string display_text(const Json& value) {
  // Differs from found_text in three ways: its number text comes from dump_json, its strings are
  // quoted by quoted_for_display, and it calls binary and any other type "bytes".
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + dump_json(value) + "`";
    case Json::value_t::number_float: return "floating point `" + dump_json(value) + "`";
    case Json::value_t::string: return "string " + quoted_for_display(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

}  // namespace

// invalid_args("listen", "event", "expected a non-empty string") gives "invalid args `event` for
// command `listen`: expected a non-empty string".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

// A bytes body leaves args_ null, so every require fails with the bytes-payload message.
ArgumentReader::ArgumentReader(const Invocation& invocation)
    : command_(invocation.name),
      args_(std::holds_alternative<Json>(invocation.body) ? &std::get<Json>(invocation.body) : nullptr),
      wording_(ValueWording::decoder) {}

ArgumentReader::ArgumentReader(std::string_view command, const Json& args, ValueWording wording)
    : command_(command), args_(&args), wording_(wording) {}

const Json* ArgumentReader::find(std::string_view key) const {
  // Args that are not an object find nothing, so require reports the key as missing rather than
  // the args as the wrong type.
  if (!args_ || !args_->is_object()) return nullptr;
  const auto found = args_->find(key);
  return found == args_->end() ? nullptr : &*found;
}

const Json* ArgumentReader::require(std::string_view key) {
  // After any failure, later reads return nothing and add no error, since fail keeps only the
  // first message.
  if (!ok()) return nullptr;
  if (!args_) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (const Json* value = find(key)) return value;
  fail_missing(key);
  return nullptr;
}

void ArgumentReader::fail_missing(std::string_view key) {
  fail(key, "command " + command_ + " missing required key " + std::string(key));
}

void ArgumentReader::fail(std::string_view key, std::string_view reason) {
  if (ok()) error_ = invalid_args(command_, key, reason);
}

std::string ArgumentReader::describe(const Json& value) const {
  return wording_ == ValueWording::display ? display_text(value) : found_text(value);
}

void ArgumentReader::fail_type(std::string_view key, const Json& found, std::string_view expected) {
  fail(key, "invalid type: " + describe(found) + ", expected " + std::string(expected));
}

std::optional<std::int64_t> ArgumentReader::i64(std::string_view key) {
  const Json* value = require(key);
  if (!value) return std::nullopt;
  // Unsigned JSON integers also pass is_number_integer, hence the second test; negative values
  // come back here directly.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // 18446744073709551615 exceeds i64 and fails as "invalid value: integer
    // `18446744073709551615`, expected i64", while a float such as 1.5 fails as a wrong type
    // instead.
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(n);
    fail(key, "invalid value: integer `" + std::to_string(n) + "`, expected i64");
    return std::nullopt;
  }
  fail_type(key, *value, "i64");
  return std::nullopt;
}

std::optional<double> ArgumentReader::f64(std::string_view key) {
  const Json* value = require(key);
  if (!value) return std::nullopt;
  // Integers are accepted too and converted to double, so 3 reads as 3.0.
  if (value->is_number()) return value->get<double>();
  fail_type(key, *value, "f64");
  return std::nullopt;
}

std::optional<bool> ArgumentReader::boolean(std::string_view key) {
  const Json* value = require(key);
  if (!value) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  fail_type(key, *value, "a boolean");
  return std::nullopt;
}

std::optional<std::string> ArgumentReader::string(std::string_view key) {
  const Json* value = require(key);
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  fail_type(key, *value, "a string");
  return std::nullopt;
}

}  // namespace varu
