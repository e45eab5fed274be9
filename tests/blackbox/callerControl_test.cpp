#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

using Clock = std::chrono::steady_clock;

std::string statusLine(pid_t pid, std::string_view key) {
  return StatusLine(ReadFile("/proc/" + std::to_string(pid) + "/status"), key);
}

class CallerControl : public testing::Test {
 protected:
  void SetUp() override { WriteFile(Home("target"), "old"); }
  // What a failed test left running must not outlive it.
  void TearDown() override { KillSandboxProcessesOf(kAlice); }

  // A create-file as alice that waits for its input.
  static Running StartWaitingRequest() {
    Running running = StartTarnwick(AsAlice("create-file", Home("target")));
    EXPECT_TRUE(AwaitTemporary(running.pid, kHome));
    return running;
  }
};

// The process the caller started has the caller's ids and CAP_KILL alone;
// no process of the account may signal it, while the caller may.
TEST_F(CallerControl, TheAccountCannotSignalTheProcessTheCallerStarted) {
  Running running = StartWaitingRequest();
  for (int signal : {0, SIGSTOP, SIGKILL}) {
    EXPECT_EQ(SignalAs("alice", running.pid, signal), EPERM) << signal;
  }
  std::vector<std::string> identity;
  for (std::string_view key : {"Uid:", "Gid:", "CapInh:", "CapPrm:", "CapEff:"}) {
    identity.push_back(statusLine(running.pid, key));
  }
  EXPECT_EQ(identity, (std::vector<std::string>{"Uid:\t990\t990\t990\t990", "Gid:\t990\t990\t990\t990",
                                                "CapInh:\t0000000000000000", "CapPrm:\t0000000000000020",
                                                "CapEff:\t0000000000000020"}));
  // 0 to 2 and the one socket to the account's process.
  EXPECT_EQ(ListDirectory("/proc/" + std::to_string(running.pid) + "/fd"),
            (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(SignalAs("sitekeep", running.pid, 0), 0);

  Outcome outcome = FinishTarnwick(running, "new");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadFile(Home("target")), "new");
}

// The account stops every tarnwick process of its own, as a loop of pgrep
// and kill -STOP would; the caller's SIGKILL still ends the whole request
// within a second, and nothing of it is left.
TEST_F(CallerControl, AStoppedRequestStillEndsWithTheCallersKill) {
  Running running = StartWaitingRequest();
  std::vector<pid_t> accounts = ChildrenOf(running.pid);
  accounts.push_back(running.pid);
  int stopped = 0;
  for (pid_t pid : accounts) {
    if (SignalAs("alice", pid, SIGSTOP) == 0) ++stopped;
  }
  ASSERT_GT(stopped, 0);

  const int refused = SignalAs("sitekeep", running.pid, SIGKILL);
  EXPECT_EQ(refused, 0) << std::strerror(refused);
  if (refused != 0) kill(running.pid, SIGKILL);
  const auto start = Clock::now();
  Outcome outcome = FinishTarnwick(running);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  EXPECT_EQ(outcome.status, 128 + SIGKILL);
  EXPECT_EQ(AwaitNoSandboxProcessesOf(kAlice), std::vector<pid_t>{});
  EXPECT_EQ(ReadFile(Home("target")), "old");
  EXPECT_EQ(TemporariesIn(kHome), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarnwick::blackbox
