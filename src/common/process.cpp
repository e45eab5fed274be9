#include "common/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/descriptions.h"
#include "common/descriptors.h"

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

// Every signal at its default and nothing blocked: an ignored SIGTERM or
// SIGINT would survive exec and let the child outlive its time limit. A new
// session: the account's code gets no controlling terminal of the caller to
// push input into (TIOCSTI).
int spawnDetached(pid_t& pid, const std::string& program, char* const* argv,
                  char* const* envp) {
  posix_spawnattr_t attributes;
  int rc = posix_spawnattr_init(&attributes);
  if (rc != 0) return rc;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  rc = posix_spawnattr_setflags(&attributes,
                                POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &none);
  if (rc == 0) rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  return rc;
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

MaybeError RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::string& workingDirectory) {
  // With SIGCHLD ignored, as a caller may leave it, the kernel reaps the
  // child itself and the wait below fails although the child succeeded.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  if (sigaction(SIGCHLD, &defaultAction, nullptr) != 0) return SystemError("sigaction", "SIGCHLD", errno);

  // Changed here, not in the child: posix_spawn reports a failed chdir and a
  // failed exec alike as a bare errno. The child inherits the directory, and
  // nothing here resolves a path afterwards.
  if (chdir(workingDirectory.c_str()) != 0) return SystemError("chdir", workingDirectory, errno);

  // Again, just before the start: liblve's calls, made as root, may have
  // opened descriptors without close-on-exec since start-up.
  if (MaybeError error = MarkDescriptorsCloseOnExec()) return error;

  std::vector<char*> argv = toVector(arguments);
  std::vector<char*> envp = toVector(environment);
  pid_t pid = -1;
  if (int rc = spawnDetached(pid, program, argv.data(), envp.data()); rc != 0) {
    return SystemError("fork/exec", program, rc);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error("wait: " + ErrnoText(errno), errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  return Error(DescribeWaitStatus(status));
}

}  // namespace tarnwick::common
