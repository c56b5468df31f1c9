/*
 * Tests two start-up policies: set_web_environment fills unset WebKit variables and leaves set
 * ones alone, and keep_new_files_private narrows the umask.
 */
#include "host/app/process_policy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace varu {
namespace {

TEST(WebEnvironment, SetsWhatTheUserLeftUnsetAndKeepsTheRest) {
  const char* names[] = {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "WEBKIT_SKIA_ENABLE_CPU_RENDERING"};
  // Each name in turn is preset to "0". The other must come out as "1", and the preset one must
  // stay "0".
  for (const char* kept : names) {
    for (const char* name : names) unsetenv(name);
    setenv(kept, "0", 1);
    set_web_environment();
    for (const char* name : names) {
      const char* value = std::getenv(name);
      ASSERT_NE(value, nullptr) << name;
      EXPECT_EQ(std::string(value), name == kept ? "0" : "1") << name;
    }
  }
  for (const char* name : names) unsetenv(name);
}

TEST(KeepNewFilesPrivate, NarrowsTheUmaskToTheOwner) {
  struct Case {
    mode_t before, after;
  };
  // The results equal before | 077: 022 → 077, 0277 → 0277.
  const Case cases[] = {{022, 077}, {002, 077}, {0, 077}, {0277, 0277}, {077, 077}};
  // umask(0) both returns the old mask and sets it to zero. The original is saved here and
  // restored after, and each case sets its own mask first.
  const mode_t original = ::umask(0);
  for (const auto& c : cases) {
    ::umask(c.before);
    keep_new_files_private();
    EXPECT_EQ(::umask(0), c.after) << std::oct << c.before;
  }
  ::umask(original);
}

}  // namespace
}  // namespace varu
