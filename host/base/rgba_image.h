#pragma once
#include <cstdint>
#include <vector>

namespace varu {

// width x height pixels of four bytes each: red, green, blue, alpha.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace varu
