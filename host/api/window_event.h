#pragma once
// What the window host tells the program about its windows.
#include <string>

namespace varu {

struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed, Moved, Resized, Focused, Unfocused } kind;
  std::string label;
  // For CloseRequested: set to true to keep the window open.
  bool* prevent_close = nullptr;
};

}  // namespace varu
