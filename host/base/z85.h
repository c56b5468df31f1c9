#pragma once
// ZeroMQ base-85 text (Z85) and the per-process invoke key.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varu {

// Encodes bytes whose count is a multiple of 4; nothing otherwise.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// 16 bytes from the operating system's random generator as 20 Z85 characters;
// throws std::system_error when the generator cannot be read.
std::string make_invoke_key();

}  // namespace varu
