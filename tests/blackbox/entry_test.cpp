#include <gtest/gtest.h>

#include "harness.h"

namespace tarnwick::blackbox {
namespace {

TEST(Caller, OnlyTheServiceAccountMayStartIt) {
  Invocation invocation;
  invocation.args = {"-h"};
  invocation.caller = "outsider";
  Outcome outcome = RunTarnwick(invocation);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, ErrorLine("PermissionsDenied", "current user is not the sitekeep"));
  EXPECT_EQ(outcome.status, 42);
}

TEST(Dispatch, NoArgumentsLookUpTheEmptyNameAsRoot) {
  Outcome outcome = RunTarnwick(std::vector<std::string>{});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, ErrorLine("OperationNotFound", "unknown operation provided: "));
  EXPECT_EQ(outcome.status, 42);
}

}  // namespace
}  // namespace tarnwick::blackbox
