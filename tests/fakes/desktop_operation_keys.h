#pragma once
// The page operations the desktop rooms register, for the tests that cannot
// link those rooms: tests/unit/dialog checks these against the rooms'
// registrations, the shell's grant check takes them as registered.
#include <array>
#include <string_view>

namespace varu::testing {

// register_dialog_operations
inline constexpr std::array<std::string_view, 2> kDialogOperationKeys = {
    "plugin:dialog|confirm",
    "plugin:dialog|message",
};

// register_app_theme_operation
inline constexpr std::array<std::string_view, 1> kAppThemeOperationKeys = {
    "plugin:app|set_app_theme",
};

}  // namespace varu::testing
