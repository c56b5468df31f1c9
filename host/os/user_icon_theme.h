#pragma once
// An application icon in the user's own icon theme, where desktops look up
// the name a launcher's Icon= line gives.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varu {

// The sizes written: application folders of the hicolor theme that panels,
// menus, docks and file managers ask for.
inline constexpr std::array<int, 7> kUserIconSizes = {16, 32, 48, 64, 128, 256, 512};

// The file of one size: <data home>/icons/hicolor/<n>x<n>/apps/<name>.png.
std::filesystem::path user_icon_path(const std::filesystem::path& data_home, std::string_view name, int size);

// Writes the picture `png` (a PNG file's bytes), scaled to each size, into
// the user's hicolor theme under `name`, replacing what is there. Answers
// the failure text, or nothing.
std::optional<std::string> install_user_icon(const std::filesystem::path& data_home, std::string_view name,
                                             std::span<const std::uint8_t> png);

}  // namespace varu
