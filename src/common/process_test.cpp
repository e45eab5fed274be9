/*
 * Tests the two pure helpers of process.h: environment deduplication and the text of a wait
 * status. The statuses are built with W_EXITCODE and WCOREFLAG, so no child is started.
 */
#include "common/process.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace tarnwick::common {
namespace {

using Texts = std::vector<std::string>;

TEST(DeduplicateEnvironment, KeepsTheLastEntryOfANameInListOrder) {
  // The list is scanned from the end, so the last HOME is met first and the earlier one dropped;
  // reversing back restores list order.
  EXPECT_EQ(DeduplicateEnvironment({"HOME=/root", "PATH=/bin", "TERM=x", "HOME=/home/alice"}),
            (Texts{"PATH=/bin", "TERM=x", "HOME=/home/alice"}));
  EXPECT_EQ(DeduplicateEnvironment({"A=1", "B=2", "A=3", "B=", "C=5"}), (Texts{"A=3", "B=", "C=5"}));
  // The name ends at the first "=", so values may hold more of them.
  EXPECT_EQ(DeduplicateEnvironment({"A==x", "AB=1", "A=y=z"}), (Texts{"AB=1", "A=y=z"}));
  EXPECT_EQ(DeduplicateEnvironment({}), Texts{});
}

TEST(DescribeWaitStatus, NamesTheExitStatusOrTheSignal) {
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(1, 0)), "exit status 1");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(124, 0)), "exit status 124");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGKILL)), "signal: killed");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGTERM)), "signal: terminated");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGSEGV) | WCOREFLAG),
            "signal: segmentation fault (core dumped)");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGABRT) | WCOREFLAG), "signal: aborted (core dumped)");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGXCPU)), "signal: CPU time limit exceeded");
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGIO)), "signal: I/O possible");
  // Real-time signals have no description, so the fallback prints the number; SIGRTMIN is a
  // runtime value, hence the computed text.
  EXPECT_EQ(DescribeWaitStatus(W_EXITCODE(0, SIGRTMIN + 2)),
            "signal: signal " + std::to_string(SIGRTMIN + 2));
}

}  // namespace
}  // namespace tarnwick::common
