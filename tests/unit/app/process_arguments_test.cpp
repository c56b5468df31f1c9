/*
 * Tests split_command_line, which cuts a block of NUL-terminated pieces into arguments. Also tests
 * process_arguments, whose first element must name the running test binary.
 */
#include "host/app/process_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varu {
namespace {

using namespace std::string_literals;

TEST(SplitCommandLine, EachArgumentEndsWithANul) {
  struct Case {
    std::string raw;
    std::vector<std::string> arguments;
  };
  // The s literals keep embedded NULs. "prog\0\0last\0" gives three arguments because each NUL
  // ends one, even an empty one. In "prog\0cut", the unterminated "cut" is dropped.
  const Case cases[] = {
      {""s, {}},
      {"/usr/bin/varu\0"s, {"/usr/bin/varu"}},
      {"prog\0--autostart\0"s, {"prog", "--autostart"}},
      {"prog\0\0last\0"s, {"prog", "", "last"}},            // an empty argument stays
      {"prog\0with space\0"s, {"prog", "with space"}},
      {"prog\0cut"s, {"prog"}},                             // a piece without its NUL is not an argument
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.raw), c.arguments) << c.raw;
}

TEST(ProcessArguments, StartsWithTheProgramsOwnPath) {
  const auto arguments = process_arguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments.front().find("process_arguments_test"), std::string::npos);
}

}  // namespace
}  // namespace varu
