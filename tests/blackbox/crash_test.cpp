#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

using Clock = std::chrono::steady_clock;

void writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t put = write(fd, data.data(), data.size());
    if (put <= 0) return;  // the process is gone; what it read is what counts
    data.remove_prefix(static_cast<size_t>(put));
  }
}

void sleepMicroseconds(long microseconds) {
  timespec pause{microseconds / 1'000'000, (microseconds % 1'000'000) * 1000};
  nanosleep(&pause, nullptr);
}

// The content as it stands, or a marker that cannot be any content.
std::string contentOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return "<missing>";
  if (!S_ISREG(status.st_mode)) return "<not a regular file>";
  return ReadFile(path);
}

// How long one whole run takes here, so that the early kills are spread
// over start-up and the identity switch. A sanitizer build is many times
// slower than the release build.
long measureOneRunMicroseconds(const Invocation& invocation) {
  long slowest = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    Running running = StartTarnwick(invocation);
    Outcome outcome = FinishTarnwick(running, "calibration");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    slowest = std::max(slowest, static_cast<long>(took.count()));
  }
  return slowest;
}

void removeTemporaries(const std::string& directory) {
  for (const std::string& name : TemporariesIn(directory)) {
    ASSERT_EQ(unlink((directory + "/" + name).c_str()), 0) << name;
  }
}

// Replaces directory/name through invocation again and again and kills each
// run with SIGKILL at a random moment: some early, anywhere in start-up and
// the identity switch; most once the writer reads its input, at a random
// point of the copy or shortly after the input ends, while it flushes and
// renames. After every kill the target holds exactly the old content or
// exactly the new, and at most the killed run's temporary is left over,
// which the test removes before the next round. The kill comes from root,
// or, with byCaller, from the service account itself, as its client's
// deadline would send it.
void killRepeatedly(const Invocation& invocation, const std::string& directory,
                    const std::string& name, bool byCaller = false) {
  // The sanitizer build, many times slower to start, is here for the memory
  // checks on these paths; fewer rounds do for it.
  const int rounds = Sanitized() ? 50 : 200;
  const std::string path = directory + "/" + name;
  const long runMicroseconds = measureOneRunMicroseconds(invocation);
  std::string current = contentOf(path);
  const std::vector<std::string> names = ListDirectory(directory);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  int killed = 0;
  int killedWithTheNewContentInPlace = 0;
  const bool failedBefore = ::testing::Test::HasFailure();
  for (int round = 0; round < rounds; ++round) {
    // Distinct in every round, so that old, new and a mix tell apart.
    std::string next = "round " + std::to_string(round) + ":";
    next.append(std::uniform_int_distribution<size_t>(0, 6000)(random),
                static_cast<char>('a' + round % 26));
    const std::string_view input = next;
    const size_t cut = std::uniform_int_distribution<size_t>(0, next.size())(random);

    Running running = StartTarnwick(invocation);
    writeAll(running.input, input.substr(0, cut));
    if (std::bernoulli_distribution(0.2)(random)) {
      sleepMicroseconds(std::uniform_int_distribution<long>(0, runMicroseconds)(random));
    } else {
      ASSERT_TRUE(AwaitTemporary(running.pid, directory)) << "round " << round;
      if (std::bernoulli_distribution(0.7)(random)) {
        writeAll(running.input, input.substr(cut));
        close(running.input);
        running.input = -1;
      }
      sleepMicroseconds(std::uniform_int_distribution<long>(0, 1000)(random));
    }
    if (byCaller) {
      // Until the started process has taken the caller's ids on its way to
      // the exec, it is root's, and the caller may not signal it.
      while (StatusLine(ReadFile("/proc/" + std::to_string(running.pid) + "/status"), "Uid:")
                 .starts_with("Uid:\t0\t")) {
        usleep(50);
      }
      EXPECT_EQ(SignalAs("sitekeep", running.pid, SIGKILL), 0) << "round " << round;
    } else {
      kill(running.pid, SIGKILL);
    }
    // A client closes its end of the input once it has killed the request.
    Outcome outcome = FinishTarnwick(running);

    const std::string now = contentOf(path);
    if (outcome.status == 0) {
      EXPECT_EQ(now, next) << "round " << round << " ended well";
    } else {
      EXPECT_EQ(outcome.status, 128 + SIGKILL) << outcome.err;
      EXPECT_TRUE(now == current || now == next)
          << "round " << round << ": " << now.size() << " bytes, old " << current.size()
          << ", new " << next.size() << ": " << now.substr(0, 40);
      ++killed;
      if (now == next) ++killedWithTheNewContentInPlace;
    }
    EXPECT_LE(TemporariesIn(directory).size(), 1U) << "round " << round;
    removeTemporaries(directory);
    if (now == next) current = next;
    if (!failedBefore && ::testing::Test::HasFailure()) break;
  }
  // Rounds that ran to their end test nothing about a kill.
  if (failedBefore || !::testing::Test::HasFailure()) {
    EXPECT_GT(killed, rounds / 4);
  }
  // Nothing else appeared, and nothing went.
  EXPECT_EQ(ListDirectory(directory), names);
  ::testing::Test::RecordProperty("killed", killed);
  ::testing::Test::RecordProperty("killedWithTheNewContentInPlace",
                                  killedWithTheNewContentInPlace);
}

TEST(Crash, KilledCreateFileLeavesTheOldContentOrTheNew) {
  WriteFile(Home("target"), "the first content");
  killRepeatedly(AsAlice("create-file", Home("target")), kHome, "target");
}

// The caller's kill reaches the process it started; the account's process
// learns of it a moment later, by which time the caller has closed the
// input. What it then holds is never committed.
TEST(Crash, CreateFileKilledByItsCallerLeavesTheOldContentOrTheNew) {
  WriteFile(Home("target"), "the first content");
  killRepeatedly(AsAlice("create-file", Home("target")), kHome, "target", true);
}

TEST(Crash, KilledIdentifierWritesLeaveTheOldContentOrTheNew) {
  WriteFile(Home(".sitekeep-identifier"), "alice's first", 0600);
  killRepeatedly(AsAlice("write-sitekeep-identifier", ""), kHome, ".sitekeep-identifier");

  // Root's own, written as root with group 0.
  WriteFile("/root/.sitekeep-identifier", "root's first", 0600, 0, 0);
  Invocation root;
  root.args = {"-operation", "write-sitekeep-identifier"};
  killRepeatedly(root, "/root", ".sitekeep-identifier");
}

// A root write killed while its input trickles in leaves nothing behind:
// the temporary has no name until its content is complete, so /root holds
// exactly the old file and nothing else after every kill.
TEST(Crash, KilledSlowRootWriteLeavesNoTemporary) {
  const std::string path = "/root/.sitekeep-identifier";
  WriteFile(path, "root's first", 0600, 0, 0);
  const std::vector<std::string> names = ListDirectory("/root");
  Invocation root;
  root.args = {"-operation", "write-sitekeep-identifier"};

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const int rounds = Sanitized() ? 20 : 60;
  for (int round = 0; round < rounds; ++round) {
    Running running = StartTarnwick(root);
    ASSERT_TRUE(AwaitTemporary(running.pid, "/root")) << "round " << round;
    // At most 8 pieces of 64 KiB: well within the bound.
    const int pieces = std::uniform_int_distribution<int>(0, 8)(random);
    for (int piece = 0; piece < pieces; ++piece) {
      writeAll(running.input,
               std::string(std::uniform_int_distribution<size_t>(1, 65536)(random), 'k'));
      sleepMicroseconds(std::uniform_int_distribution<long>(0, 2000)(random));
    }
    kill(running.pid, SIGKILL);
    Outcome outcome = FinishTarnwick(running);
    EXPECT_EQ(outcome.status, 128 + SIGKILL) << outcome.err;
    EXPECT_EQ(contentOf(path), "root's first") << "round " << round;
    EXPECT_EQ(ListDirectory("/root"), names) << "round " << round;
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tarnwick::blackbox
