#include "common/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::common {
namespace {

TEST(PosixEnvVarName, MatchesTheWholeName) {
  for (const char* name : {"A", "_", "_A1", "path", "LC_ALL", "a9_Z"}) {
    EXPECT_TRUE(posixEnvVarName(name)) << name;
  }
  for (const char* name : {"", "1A", "X-Y", "LANG ", " LANG", "A=B", "HOME\n", "A.B", "\xc3\xa9"}) {
    EXPECT_FALSE(posixEnvVarName(name)) << name;
  }
}

// The variables are set or unset by the test; each test runs in its own
// process under CTest, and the fixture restores what it touched anyway.
class Compose : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kTouched) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value == nullptr ? std::optional<std::string>() : value);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  static constexpr const char* kTouched[] = {"PATH", "HOME", "LANG", "_A1", "X"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Compose, KeepsPathAndWellFormedNamesOnly) {
  setenv("PATH", "/usr/bin:/bin", 1);
  setenv("HOME", "/home/alice", 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("_A1", "one", 1);
  const EnvironmentVariables expected = {
      {"PATH", "/usr/bin:/bin"}, {"HOME", "/home/alice"}, {"_A1", "one"}};
  EXPECT_EQ(ComposeEnvironmentVariables("HOME,,LANG ,X-Y,_A1"), expected);
}

TEST_F(Compose, CapturesUnsetVariablesAsEmpty) {
  const EnvironmentVariables expected = {{"PATH", ""}, {"X", ""}};
  EXPECT_EQ(ComposeEnvironmentVariables("X"), expected);
  EXPECT_EQ(ComposeEnvironmentVariables("X,PATH,X"), expected);
  const EnvironmentVariables pathOnly = {{"PATH", ""}};
  EXPECT_EQ(ComposeEnvironmentVariables(""), pathOnly);
  EXPECT_EQ(ComposeEnvironmentVariables(","), pathOnly);
}

}  // namespace
}  // namespace tarnwick::common
