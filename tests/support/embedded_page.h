#pragma once
// What in-process window tests share: a test page packed as the asset set
// packs pages, and a pump for the event loop while a test waits.
#include <brotli/encode.h>
#include <glib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace varu::testing {

// The page compressed as the embedded asset set holds it.
inline std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// Runs the event loop until `done` holds or the time runs out.
template <typename Pred>
bool iterate_until(Pred done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void iterate_for(std::chrono::milliseconds span) {
  iterate_until([] { return false; }, span);
}

}  // namespace varu::testing
