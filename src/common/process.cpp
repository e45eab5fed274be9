#include "common/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/descriptions.h"
#include "common/descriptors.h"
#include "common/remainingChildren.h"

namespace tarnwick::common {
namespace {

std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Go's wording: "killed", "segmentation fault", and "signal N" where the
// system has no description (the real-time signals).
std::string describeSignal(int signal) {
  const char* description = SignalDescription(signal);
  if (description == nullptr) return "signal " + std::to_string(signal);
  return LowerFirstLetter(description);
}

// The NULL-terminated vector that posix_spawn takes; it points into texts.
std::vector<char*> toVector(const std::vector<std::string>& texts) {
  std::vector<char*> vector;
  vector.reserve(texts.size() + 1);
  for (const std::string& text : texts) vector.push_back(const_cast<char*>(text.c_str()));
  vector.push_back(nullptr);
  return vector;
}

// Runs in the forked child until the exec. Every signal at its default and
// nothing blocked: an ignored SIGTERM or SIGINT would survive exec and let
// the child outlive its time limit. A new session: the account's code gets
// no controlling terminal of the caller to push input into (TIOCSTI). The
// parent-death signal: should this process be killed, its child goes with
// it. A failure's errno goes to report.
[[noreturn]] void becomeProgram(int report, pid_t parent, const char* program, char* const* argv,
                                char* const* envp, int parentDeathSignal) {
  if (setsid() >= 0) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    // SIGKILL, SIGSTOP and the C library's own two refuse; that is fine.
    for (int signal = 1; signal < NSIG; ++signal) (void)sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) == 0 &&
        prctl(PR_SET_PDEATHSIG, parentDeathSignal, 0L, 0L, 0L) == 0) {
      if (getppid() != parent) _exit(127);
      execve(program, argv, envp);
    }
  }
  const int failure = errno;
  (void)!write(report, &failure, sizeof failure);
  _exit(127);
}

// Starts the child; 0, or the errno of the fork or of the child's start, in
// which case the child has been reaped already.
int spawnDetached(pid_t& pid, const std::string& program, char* const* argv, char* const* envp,
                  int parentDeathSignal) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) {
    close(report[0]);
    becomeProgram(report[1], parent, program.c_str(), argv, envp, parentDeathSignal);
  }
  const int forkErrno = errno;
  close(report[1]);
  int failure = 0;
  ssize_t got = 0;
  // End of file: the exec closed the pipe.
  while (pid > 0 && (got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (pid < 0) return forkErrno;
  if (got != sizeof failure) return 0;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return failure;
}

}  // namespace

std::vector<std::string> DeduplicateEnvironment(const std::vector<std::string>& environment) {
  std::vector<std::string> kept;
  kept.reserve(environment.size());
  for (auto entry = environment.rbegin(); entry != environment.rend(); ++entry) {
    bool later = false;
    for (const std::string& survivor : kept) later = later || nameOf(survivor) == nameOf(*entry);
    if (!later) kept.push_back(*entry);
  }
  return std::vector<std::string>(kept.rbegin(), kept.rend());
}

std::string DescribeWaitStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  // A wait without WUNTRACED reports nothing but an exit or a signal.
  std::string text = "signal: " + describeSignal(WTERMSIG(status));
  if (WCOREDUMP(status)) text += " (core dumped)";
  return text;
}

Result<int> RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::string& workingDirectory, int parentDeathSignal) {
  // With SIGCHLD ignored, as a caller may leave it, the kernel reaps the
  // child itself and the wait below fails although the child succeeded.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  if (sigaction(SIGCHLD, &defaultAction, nullptr) != 0) return SystemError("sigaction", "SIGCHLD", errno);

  // Changed here, not in the child: the child reports a failed chdir and a
  // failed exec alike as a bare errno. The child inherits the directory, and
  // nothing here resolves a path afterwards.
  if (chdir(workingDirectory.c_str()) != 0) return SystemError("chdir", workingDirectory, errno);

  // Again, just before the start: liblve's calls, made as root, may have
  // opened descriptors without close-on-exec since start-up.
  if (MaybeError error = MarkDescriptorsCloseOnExec()) return *error;

  // Orphans among the child's descendants become ours, wherever they went.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L) != 0) return SystemError(errno);

  std::vector<char*> argv = toVector(arguments);
  std::vector<char*> envp = toVector(environment);
  pid_t pid = -1;
  if (int rc = spawnDetached(pid, program, argv.data(), envp.data(), parentDeathSignal); rc != 0) {
    return SystemError("fork/exec", program, rc);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error("wait: " + ErrnoText(errno), errno);
  }
  // Nothing it started outlives it.
  EndRemainingChildren();
  return status;
}

}  // namespace tarnwick::common
