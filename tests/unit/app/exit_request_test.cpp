/*
 * Checks that the first begin call decides how ExitRequest ends: it returns true, and later calls
 * return false without changing the status or signal. A begin with no signal records signal number
 * 0.
 */
#include "host/app/exit_request.h"

#include <gtest/gtest.h>

#include <csignal>

namespace varu {
namespace {

TEST(ExitRequest, TheFirstRequestDecidesHowTheProgramEnds) {
  ExitRequest exit;
  EXPECT_FALSE(exit.under_way());
  EXPECT_TRUE(exit.begin(128 + SIGTERM, SIGTERM));
  EXPECT_FALSE(exit.begin(0));
  EXPECT_FALSE(exit.begin(1, SIGINT));
  EXPECT_TRUE(exit.under_way());
  EXPECT_EQ(exit.status(), 128 + SIGTERM);
  EXPECT_EQ(exit.signal_number(), SIGTERM);
}

TEST(ExitRequest, ARequestWithoutASignalEndsWithItsStatus) {
  ExitRequest exit;
  EXPECT_TRUE(exit.begin(3));
  EXPECT_EQ(exit.status(), 3);
  EXPECT_EQ(exit.signal_number(), 0);
}

}  // namespace
}  // namespace varu
