/*
 * Tests the name check on valid and malformed names. Tests ComposeEnvironmentVariables over
 * hand-built environment arrays, and over a null one, for kept and dropped names, unset names, and
 * lookup order.
 */
#include "common/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::common {
namespace {

TEST(PosixEnvVarName, MatchesTheWholeName) {
  for (const char* name : {"A", "_", "_A1", "path", "LC_ALL", "a9_Z"}) {
    EXPECT_TRUE(IsPosixEnvVarName(name)) << name;
  }
  for (const char* name : {"", "1A", "X-Y", "LANG ", " LANG", "A=B", "HOME\n", "A.B", "\xc3\xa9"}) {
    EXPECT_FALSE(IsPosixEnvVarName(name)) << name;
  }
}

// A NULL-terminated "NAME=value" list as the process receives it.
class Environment {
 public:
  // pointers_ is built only after entries_ holds the moved strings, so each char* points into
  // storage this object owns. The trailing null ends the array as the lookup expects.
  explicit Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char* const* Get() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

TEST(Compose, KeepsPathAndWellFormedNamesOnly) {
  const Environment environment(
      {"PATH=/usr/bin:/bin", "HOME=/home/alice", "LANG=C.UTF-8", "_A1=one", "X-Y=z"});
  const EnvironmentVariables expected = {
      {"PATH", "/usr/bin:/bin"}, {"HOME", "/home/alice"}, {"_A1", "one"}};
  // The empty piece between commas, "LANG " with its blank, and "X-Y" all fail the name check, so
  // LANG and X-Y are absent though set.
  EXPECT_EQ(ComposeEnvironmentVariables("HOME,,LANG ,X-Y,_A1", environment.Get()), expected);
}

TEST(Compose, CapturesUnsetVariablesAsEmpty) {
  const Environment empty({});
  const EnvironmentVariables expected = {{"PATH", ""}, {"X", ""}};
  EXPECT_EQ(ComposeEnvironmentVariables("X", empty.Get()), expected);
  // The duplicate X and the explicit PATH collapse into the same two keys.
  EXPECT_EQ(ComposeEnvironmentVariables("X,PATH,X", empty.Get()), expected);
  const EnvironmentVariables pathOnly = {{"PATH", ""}};
  EXPECT_EQ(ComposeEnvironmentVariables("", empty.Get()), pathOnly);
  EXPECT_EQ(ComposeEnvironmentVariables(",", empty.Get()), pathOnly);
  // A null array behaves like an empty one.
  EXPECT_EQ(ComposeEnvironmentVariables("X", nullptr), expected);
}

// The caller writes the list: a name is matched up to its "=", and the first
// entry of a name counts, as getenv would have it.
TEST(Compose, FindsANameAsGetenvWould) {
  // "PATHX" and "PAT" must not match PATH, and the bare "PATH" without '=' is skipped, so
  // "PATH=first" wins over the later entry. "=nameless" can never match a valid name.
  const Environment environment({"PATHX=wrong", "PAT=short", "PATH", "PATH=first", "PATH=second",
                                 "X==equals", "EMPTY=", "=nameless"});
  const EnvironmentVariables expected = {
      {"PATH", "first"}, {"X", "=equals"}, {"EMPTY", ""}, {"PAT", "short"}};
  EXPECT_EQ(ComposeEnvironmentVariables("X,EMPTY,PAT", environment.Get()), expected);
}

}  // namespace
}  // namespace tarnwick::common
