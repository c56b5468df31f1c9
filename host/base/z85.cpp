/*
 * Encodes whole 32-bit groups as Z85 text, and makes the process's invoke key from 16 bytes read
 * from getrandom.
 */
#include "host/base/z85.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace varu {

namespace {
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  // Z85 has no padding, so a count that is not a multiple of four is refused.
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    // Each big-endian 32-bit group becomes five base-85 digits, most significant first.
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    std::array<char, 5> digits{};
    for (int d = 4; d >= 0; --d) {
      // Fills the digits from the last: for 00 00 00 00 every remainder is 0, giving "00000".
      digits[static_cast<std::size_t>(d)] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    text.append(digits.data(), digits.size());
  }
  return text;
}

std::string make_invoke_key() {
  std::array<std::uint8_t, 16> key{};
  std::size_t filled = 0;
  while (filled < key.size()) {
    // getrandom may return fewer bytes or be interrupted by a signal; keep asking.
    const ssize_t got = getrandom(key.data() + filled, key.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    // getrandom may return fewer bytes than asked; filled advances by what it returned until all
    // 16 are set.
    filled += static_cast<std::size_t>(got);
  }
  // 16 is a multiple of 4, so the optional is always filled and the result is 20 characters.
  return *z85_encode(key);
}

}  // namespace varu
