/*
 * Checks the group-list helpers behind AssertCorrectGroups. Comparison is by position, so order
 * and repeats matter, and the formatter writes decimal ids separated by single spaces inside
 * brackets.
 */
#include "common/assertions.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::common {
namespace {

TEST(Groups, ComparesInOrderWithDuplicates) {
  std::vector<gid_t> one = {1001};
  std::vector<gid_t> two = {1001, 10};
  std::vector<gid_t> swapped = {10, 1001};
  std::vector<gid_t> twice = {1001, 1001};
  EXPECT_TRUE(AreEqualGroups(one, one));
  EXPECT_FALSE(AreEqualGroups(one, two));
  EXPECT_FALSE(AreEqualGroups(two, swapped));
  // {1001} against {1001, 1001}: the lengths differ, so repeats are never collapsed into a match.
  EXPECT_FALSE(AreEqualGroups(one, twice));
  EXPECT_TRUE(AreEqualGroups({}, {}));
}

TEST(Groups, FormatsAsBracketedDecimals) {
  std::vector<gid_t> two = {1001, 10};
  std::vector<gid_t> one = {1001};
  EXPECT_EQ(FormatGroupIds(two), "[1001 10]");
  EXPECT_EQ(FormatGroupIds(one), "[1001]");
  EXPECT_EQ(FormatGroupIds({}), "[]");
}

}  // namespace
}  // namespace tarnwick::common
