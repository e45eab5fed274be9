// Operation lookup, the two executors, and the working directory.

#include <gtest/gtest.h>

#include "harness.h"

namespace tarnwick::blackbox {
namespace {

// The name is looked up before anything else happens: an unknown name gets
// no vetting of the user and no confinement.
TEST(Dispatch, UnknownNamesChangeNothing) {
  InstallFakeLve("liblve");
  WriteFile("/home/alice/target", "x", 0600);
  struct Case {
    std::vector<std::string> args;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{"-user", "alice", "-operation", "Chmod"}, "Chmod"},
      {{"-user", "alice", "-operation", "chmod "}, "chmod "},
      {{"-user", "nosuch", "-operation", "nope"}, "nope"},
      {{"-user", "toor", "-operation", "nope"}, "nope"},
      {{"-cagefs", "-user", "alice", "-operation", "nope"}, "nope"},
      // A user operation without a user is looked up among root's.
      {{"-operation", "chmod", "-path", "/home/alice/target", "-mode", "0777"}, "chmod"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome outcome = RunTarnwick(c.args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, ErrorLine("OperationNotFound", "unknown operation provided: " + c.name));
    EXPECT_EQ(outcome.status, 42);
  }
  EXPECT_EQ(FakeLveLog(), "");
  EXPECT_EQ(Stat("/home/alice/target").st_mode & 07777, 0600u);
}

// The working directory is entered with the account's rights, after the
// switch; a relative path then resolves there.
TEST(Dispatch, WorkingDirectoryIsEnteredAsTheAccount) {
  MakeDirectory("/home/bob/private", 0700, 1002, 1002);
  WriteFile("/home/alice/file", "", 0644);
  struct Case {
    std::string directory;
    std::string reason;
  };
  const std::vector<Case> refused = {
      {"/home/bob/private", "permission denied"},
      {"/home/alice/missing", "no such file or directory"},
      {"/home/alice/file", "not a directory"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.directory);
    Invocation invocation;
    invocation.args = {"-user", "alice", "-operation", "touch", "-path", "marker",
                       "-work-dir", c.directory};
    invocation.cwd = "/home/alice";
    Outcome outcome = RunTarnwick(invocation);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, ErrorLine("InvalidWorkingDir", "chdir " + c.directory + ": " + c.reason));
    EXPECT_EQ(outcome.status, 42);
  }
  // The operation did not run, neither there nor where tarnwick started.
  EXPECT_FALSE(Exists("/home/alice/marker"));
  EXPECT_FALSE(Exists("/home/bob/private/marker"));

  MakeDirectory("/home/alice/site");
  Outcome entered = RunTarnwick(
      {"-user", "alice", "-operation", "touch", "-path", "marker", "-work-dir", "/home/alice/site"});
  EXPECT_EQ(entered.err, "");
  EXPECT_EQ(entered.status, 0);
  struct stat marker = Stat("/home/alice/site/marker");
  EXPECT_EQ(marker.st_uid, 1001u);
  EXPECT_EQ(marker.st_gid, 1001u);
}

}  // namespace
}  // namespace tarnwick::blackbox
