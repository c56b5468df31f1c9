// The keys the dialog room registers are the ones the shell's grant check
// takes as registered (tests/fakes/desktop_operation_keys.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog/app_theme.h"
#include "host/dialog/dialog_plugin.h"
#include "tests/fakes/desktop_operation_keys.h"
#include "tests/fakes/fake_dialogs.h"

namespace varu {
namespace {

template <typename Keys>
std::vector<std::string> listed(const Keys& keys) {
  return {keys.begin(), keys.end()};
}

TEST(DesktopOperationKeys, AreTheOnesTheDialogRoomRegisters) {
  testing::FakeDialogs dialogs;
  Operations dialog_operations;
  register_dialog_operations(dialog_operations, dialogs);
  EXPECT_EQ(dialog_operations.keys(), listed(testing::kDialogOperationKeys));

  Operations theme_operations;
  register_app_theme_operation(theme_operations);
  EXPECT_EQ(theme_operations.keys(), listed(testing::kAppThemeOperationKeys));
}

}  // namespace
}  // namespace varu
