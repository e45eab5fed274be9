/*
 * Tests GetBypassedArguments through a helper that turns a failure into a one-item list holding
 * "error: " plus the message, so successes and failures compare the same way.
 */
#include "common/bypassedArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::common {
namespace {

using Texts = std::vector<std::string>;

Texts scan(const std::vector<const char*>& arguments) {
  auto bypassed = GetBypassedArguments(arguments);
  return bypassed.Ok() ? bypassed.Value() : Texts{"error: " + bypassed.GetError().Message()};
}

TEST(BypassedArguments, AreEverythingAfterTheFirstSeparator) {
  EXPECT_EQ(scan({"tarnwick", "-operation", "run-wp-cli", "--", "plugin", "list"}),
            (Texts{"plugin", "list"}));
  // Only the first "--" separates; later separators, empty strings and strings with spaces are
  // copied as they stand.
  EXPECT_EQ(scan({"tarnwick", "--", "a", "--", "", "b c"}), (Texts{"a", "--", "", "b c"}));
  EXPECT_EQ(scan({"tarnwick", "--", ""}), (Texts{""}));
  // Consumed by the parser as a flag's value, it still separates.
  EXPECT_EQ(scan({"tarnwick", "-work-dir", "--", "core", "version"}), (Texts{"core", "version"}));
  // Argument 0 takes part in the scan.
  EXPECT_EQ(scan({"--", "x"}), (Texts{"x"}));
}

TEST(BypassedArguments, NeedASeparatorAndSomethingAfterIt) {
  const std::string missing = "error: arguments must be provided after the '--' separator";
  EXPECT_EQ(scan({"tarnwick", "-operation", "run-wp-cli", "plugin", "list"}), Texts{missing});
  // "---" and "-- " are not exact matches, so this vector has no separator at all.
  EXPECT_EQ(scan({"tarnwick", "---", "-- ", "x"}), Texts{missing});
  EXPECT_EQ(scan({}), Texts{missing});
  // With the separator as the last element, the longer message is expected instead of the
  // missing-separator one.
  EXPECT_EQ(scan({"tarnwick", "plugin", "--"}),
            Texts{missing + ", empty arguments are not allowed"});
}

}  // namespace
}  // namespace tarnwick::common
