#include "common/accountProcess.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/capabilities.h"
#include "common/descriptors.h"

namespace tarnwick::common {
namespace {

constexpr char kReady = 'r';
constexpr char kAsk = '?';
constexpr char kGoAhead = 'y';

// In the account's process: its end of the socket to the caller's process,
// and that process's id. -1 where there was no split.
int accountChannel = -1;
pid_t callerProcess = -1;

bool sendByte(int socket, char byte) {
  while (true) {
    // MSG_NOSIGNAL: a peer that has gone is an answer, not a SIGPIPE.
    if (send(socket, &byte, 1, MSG_NOSIGNAL) == 1) return true;
    if (errno != EINTR) return false;
  }
}

// The byte read; 0 at end of file or on failure.
char receiveByte(int socket) {
  char byte = 0;
  while (true) {
    ssize_t got = recv(socket, &byte, 1, 0);
    if (got == 1) return byte;
    if (got == 0 || errno != EINTR) return 0;
  }
}

// The caller's process takes the caller's real ids as all of its ids, for
// good. Of root's capabilities it keeps CAP_KILL alone: the kernel delivers
// the parent-death signal only if the dying parent may signal the child, and
// the child has the account's ids.
MaybeError becomeCaller() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  // Without it the permitted set would be emptied with the uid.
  if (prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0) return SystemError(errno);
  if (setresgid(gid, gid, gid) != 0) return SystemError(errno);
  if (setresuid(uid, uid, uid) != 0) return SystemError(errno);
  const uint64_t kill = uint64_t{1} << CAP_KILL;
  if (MaybeError error = LimitCapabilitiesTo(kill)) return error;
  // Not dumpable: nothing may trace or dump a process that still holds a
  // capability. Set after the ids, whose change resets it.
  if (prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L) != 0) return SystemError(errno);

  // Believe the kernel, not the calls.
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  auto capabilities = GetCapabilities();
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0 ||
      !capabilities.Ok()) {
    return SystemError(errno);
  }
  const CapabilitySets& sets = capabilities.Value();
  if (ruid != uid || euid != uid || suid != uid || rgid != gid || egid != gid || sgid != gid ||
      sets.Permitted != kill || sets.Effective != kill || sets.Inheritable != 0 ||
      prctl(PR_GET_DUMPABLE, 0L, 0L, 0L, 0L) != 0) {
    return Error("the caller's process kept more than the caller's ids and CAP_KILL");
  }
  return std::nullopt;
}

// Ends the caller's process as the account's ended: with its exit status, or
// by its signal, without a core dump.
[[noreturn]] void endAs(int status) {
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  const rlimit none{0, 0};
  (void)setrlimit(RLIMIT_CORE, &none);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  (void)sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
  (void)raise(signal);
  _exit(128 + signal);  // a signal whose default does not end a process
}

// The caller's process from the fork on. It keeps 0 to 2 and the socket,
// writes nothing while the account's process works, answers each request
// for a go-ahead until the socket's end of file (the account's process has
// ended), and then ends as that process did. It never signals the child:
// a pid once reaped may belong to another process (CVE-2017-2616), and the
// parent-death signal needs none.
[[noreturn]] void serveAccountProcess(pid_t account, int socket) {
  constexpr int kSocket = 3;
  if (socket != kSocket && dup3(socket, kSocket, O_CLOEXEC) != kSocket) {
    WriteError("FailedToImpersonateIntoUser", SystemError(errno));
    _exit(kExitFailure);
  }
  if (MaybeError error = CloseDescriptorsFrom(kSocket + 1)) {
    WriteError("FailedToImpersonateIntoUser", *error);
    _exit(kExitFailure);
  }
  // On failure the account's process reads end of file instead of the
  // ready byte and ends without doing anything.
  if (MaybeError error = becomeCaller()) {
    WriteError("FailedToImpersonateIntoUser", *error);
    _exit(kExitFailure);
  }
  if (sendByte(kSocket, kReady)) {
    while (receiveByte(kSocket) == kAsk && sendByte(kSocket, kGoAhead)) {
    }
  }
  close(kSocket);

  int status = 0;
  while (waitpid(account, &status, 0) < 0) {
    if (errno != EINTR) {
      WriteError("FailedToImpersonateIntoUser", Error("wait: " + ErrnoText(errno), errno));
      _exit(kExitFailure);
    }
  }
  endAs(status);
}

}  // namespace

MaybeError SplitOffAccountProcess() {
  // A SIGCHLD left ignored by the caller makes the kernel reap the child
  // behind the wait, which then fails.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  if (sigaction(SIGCHLD, &byDefault, nullptr) != 0) return SystemError("sigaction", "SIGCHLD", errno);

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return SystemError(errno);
  const pid_t caller = getpid();
  const pid_t account = fork();
  if (account < 0) {
    const int forkErrno = errno;
    close(ends[0]);
    close(ends[1]);
    return Error("fork: " + ErrnoText(forkErrno), forkErrno);
  }
  if (account > 0) {
    close(ends[1]);
    serveAccountProcess(account, ends[0]);
  }

  close(ends[0]);
  accountChannel = ends[1];
  callerProcess = caller;
  ArmParentDeathSignal();
  // Nothing is done as the account before the caller's process holds the
  // caller's ids and nothing more.
  if (receiveByte(accountChannel) != kReady) _exit(kExitFailure);
  return std::nullopt;
}

void ArmParentDeathSignal() {
  if (accountChannel < 0) return;
  // The signal comes when the caller's process ends; had it ended before
  // the call, this process would have a new parent already.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0L, 0L, 0L) != 0 || getppid() != callerProcess) {
    _exit(kExitFailure);
  }
}

MaybeError AwaitGoAhead() {
  if (accountChannel < 0) return std::nullopt;
  // A caller's process with a SIGKILL pending never runs again, so it never
  // answers; its death closes the socket.
  if (sendByte(accountChannel, kAsk) && receiveByte(accountChannel) == kGoAhead) return std::nullopt;
  return Error("the request was ended by its caller", ECANCELED);
}

}  // namespace tarnwick::common
