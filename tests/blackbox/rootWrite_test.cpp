#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

// Root's writes are started by the caller, whose kills reach them at any
// moment and who may start many at once: root's file system must stay
// bounded all the same.
namespace tarnwick::blackbox {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kRootFile = "/root/.sitekeep-identifier";

Invocation rootWrite() {
  Invocation invocation;
  invocation.args = {"-operation", "write-sitekeep-identifier"};
  return invocation;
}

// What the process wrote, once it has ended and been reaped with status.
Outcome collect(Running& running, int status) {
  Outcome outcome;
  for (auto [fd, into] : {std::pair{&running.output, &outcome.out},
                          std::pair{&running.error, &outcome.err}}) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(*fd, buffer, sizeof buffer)) > 0) into->append(buffer, size_t(got));
    close(*fd);
    *fd = -1;
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

#if defined(__x86_64__)

enum class Traced { kKilled, kFinished, kFailed };

// Whether the call at its exit stop was a read of standard input that met
// its end.
bool endsInput(const user_regs_struct& registers) {
  const auto call = static_cast<long>(registers.orig_rax);
  const bool fromInput = ((call == SYS_read || call == SYS_splice) && registers.rdi == 0) ||
                         (call == SYS_sendfile && registers.rsi == 0);
  return fromInput && registers.rax == 0;
}

bool startsThreadOrEnds(long call) {
  return call == SYS_clone || call == SYS_clone3 || call == SYS_fork || call == SYS_vfork ||
         call == SYS_exit || call == SYS_exit_group;
}

// Runs the started tarnwick, held before its exec, under ptrace and kills
// it with SIGKILL on entry to its system call number `target` (from 0)
// after its input has ended. A run that starts a thread or ends before
// that point is let go untraced (the sanitizer's leak check traces its own
// threads). Reaps the process; status is its wait status.
Traced killAtCallAfterInput(pid_t pid, int target, int& status) {
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
    ADD_FAILURE() << "PTRACE_SEIZE: " << std::strerror(errno);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return Traced::kFailed;
  }
  kill(pid, SIGCONT);
  bool executed = false;
  bool atEntry = true;  // of the next system-call stop, once executed
  bool inputEnded = false;
  int calls = 0;
  for (;;) {
    if (waitpid(pid, &status, __WALL) != pid) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return Traced::kFailed;
    }
    if (!WIFSTOPPED(status)) return Traced::kFinished;
    const int signal = WSTOPSIG(status);
    const int event = status >> 16;
    int deliver = 0;
    if (event == PTRACE_EVENT_EXEC) {
      executed = true;
      atEntry = false;  // the exit stop of execve comes next
    } else if (signal == (SIGTRAP | 0x80)) {
      if (executed) {
        user_regs_struct registers{};
        if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) {
          ADD_FAILURE() << "PTRACE_GETREGS: " << std::strerror(errno);
          return Traced::kFailed;
        }
        if (!atEntry) {
          inputEnded = inputEnded || endsInput(registers);
        } else if (inputEnded && calls++ == target) {
          kill(pid, SIGKILL);
          while (waitpid(pid, &status, __WALL) == pid && WIFSTOPPED(status)) {
          }
          return Traced::kKilled;
        } else if (inputEnded && startsThreadOrEnds(static_cast<long>(registers.orig_rax))) {
          ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
          waitpid(pid, &status, 0);
          return Traced::kFinished;
        }
        atEntry = !atEntry;
      }
    } else if (event == 0) {
      deliver = signal;  // a signal for the process itself
    }
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long{deliver})) != 0) {
      ADD_FAILURE() << "PTRACE_SYSCALL: " << std::strerror(errno);
      return Traced::kFailed;
    }
  }
}

// The caller kills the root write at each of its system calls after its
// input has ended, one run each: between the naming of the temporary and
// the rename too, which swept moments hit only by chance. The next write
// that finishes leaves root's home holding root's file alone.
TEST(RootWrite, KilledAtEachCallAfterItsInputLeavesOnlyRootsFile) {
  WriteFile(kRootFile, "root's first", 0600, 0, 0);
  Invocation invocation = rootWrite();
  invocation.prepare = [] { raise(SIGSTOP); };
  int killed = 0;
  for (int target = 0; target < 500; ++target) {
    SCOPED_TRACE("killed at call " + std::to_string(target));
    Running running = StartTarnwick(invocation);
    int status = 0;
    ASSERT_EQ(waitpid(running.pid, &status, WUNTRACED), running.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::string content = "content " + std::to_string(target);
    ASSERT_EQ(write(running.input, content.data(), content.size()), ssize_t(content.size()));
    close(running.input);
    running.input = -1;

    const Traced traced = killAtCallAfterInput(running.pid, target, status);
    Outcome outcome = collect(running, status);
    ASSERT_NE(traced, Traced::kFailed);
    if (traced == Traced::kFinished) {
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
      break;
    }
    EXPECT_EQ(outcome.status, 128 + SIGKILL) << outcome.err;
    ++killed;
  }
  // The writer makes more calls than this after its input: flush, name,
  // rename, flush again.
  EXPECT_GE(killed, 4);

  Invocation last = rootWrite();
  last.input = "the last content";
  Outcome outcome = RunTarnwick(last);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ListDirectory("/root"), std::vector<std::string>{".sitekeep-identifier"});
  EXPECT_EQ(ReadFile(kRootFile), "the last content");
  ::testing::Test::RecordProperty("killed", killed);
}

#endif  // __x86_64__

// Bytes in use on the file system of path.
uint64_t usedBytes(const std::string& path) {
  struct statfs status {};
  if (statfs(path.c_str(), &status) != 0) {
    ADD_FAILURE() << "statfs " << path << ": " << std::strerror(errno);
    return 0;
  }
  return (status.f_blocks - status.f_bfree) * uint64_t(status.f_bsize);
}

// Twenty root writes at once, each fed up to 1 MiB - 1 byte and held open:
// they run one at a time, so root's file system never holds more than one
// temporary beside root's file, and every one of them ends well.
TEST(RootWrite, ConcurrentWritesHoldAtMostOneTemporary) {
  constexpr int kWriters = 20;
  constexpr size_t kSize = 1024 * 1024 - 1;
  const auto kHold = std::chrono::seconds(3);
  // Root's file is as large as every new one, so that the bound stays
  // the same when it is replaced.
  WriteFile(kRootFile, std::string(kSize, '-'), 0600, 0, 0);
  const uint64_t before = usedBytes("/root");

  std::vector<std::string> contents;
  std::vector<Running> writers;
  std::vector<size_t> fed(kWriters, 0);
  for (int i = 0; i < kWriters; ++i) {
    contents.emplace_back(kSize, static_cast<char>('a' + i));
    writers.push_back(StartTarnwick(rootWrite()));
    ASSERT_EQ(fcntl(writers.back().input, F_SETFL, O_NONBLOCK), 0);
  }
  // For the hold, every input takes what it will and stays open; then each
  // is closed once all its bytes are in.
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(120);
  uint64_t most = before;
  int open = kWriters;
  while (open > 0 && Clock::now() < deadline) {
    const bool holding = Clock::now() - start < kHold;
    std::vector<pollfd> waiting;
    for (int i = 0; i < kWriters; ++i) {
      Running& writer = writers[i];
      if (writer.input < 0) continue;
      const ssize_t put = write(writer.input, contents[i].data() + fed[i], kSize - fed[i]);
      if (put > 0) fed[i] += size_t(put);
      if ((put < 0 && errno != EAGAIN) || (fed[i] == kSize && !holding)) {
        close(writer.input);
        writer.input = -1;
        --open;
      } else {
        waiting.push_back({writer.input, POLLOUT, 0});
      }
    }
    most = std::max(most, usedBytes("/root"));
    poll(waiting.data(), waiting.size(), 10);
  }
  for (Running& writer : writers) {
    Outcome outcome = FinishTarnwick(writer);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  EXPECT_EQ(open, 0);
  // One temporary of kSize bytes, rounded up to whole pages, and a little
  // for the file system's own records.
  EXPECT_LE(most - before, uint64_t{1024 + 64} * 1024) << "most in use: " << most;
  ::testing::Test::RecordProperty("mostBeyondRootsFile", std::to_string(most - before));
  const std::string now = ReadFile(kRootFile);
  EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end());
  EXPECT_EQ(ListDirectory("/root"), std::vector<std::string>{".sitekeep-identifier"});
}

}  // namespace
}  // namespace tarnwick::blackbox
