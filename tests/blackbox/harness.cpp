/*
 * Forks a child that takes on a caller's identity and execs the tarnwick binary, then feeds its
 * standard input and collects its standard output and error through pipes until it can be reaped
 * into an Outcome. StartTarnwick hands back a Running that owns the pid and the three parent-side
 * pipe ends; FinishTarnwick must then be called on it once, and RunTarnwick does both in order.
 * The /proc helpers look only at processes in this process's mount namespace, to find, signal,
 * wait for or kill an account's processes. The fixture helpers report problems through gtest
 * failures, not exceptions, and run as root.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "oldestKernel.h"

namespace tarnwick::blackbox {
namespace {

// Seconds FinishTarnwick waits in all; after that the child gets SIGKILL and the test fails.
constexpr int kTimeoutSeconds = 120;

// Only for forked children: fd 2 is by then the captured error stream, and _exit skips the gtest
// and atexit teardown that belongs to the parent.
[[noreturn]] void childFail(const char* what) {
  dprintf(2, "harness: %s: %s\n", what, std::strerror(errno));
  _exit(126);
}

struct Caller {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// An all-digit name becomes that uid, with the same gid and sole group and no passwd lookup;
// "4242" gives {4242, 4242, {4242}}. An unknown name fails the test and falls back to 65534.
// getgrouplist writes back into count the number of groups it found.
Caller lookupCaller(const std::string& name) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    auto id = static_cast<uid_t>(std::stoul(name));
    return {id, id, {id}};
  }
  passwd* entry = getpwnam(name.c_str());
  if (entry == nullptr) {
    ADD_FAILURE() << "no such caller " << name;
    return {65534, 65534, {}};
  }
  Caller caller{entry->pw_uid, entry->pw_gid, std::vector<gid_t>(64)};
  int count = static_cast<int>(caller.groups.size());
  getgrouplist(name.c_str(), entry->pw_gid, caller.groups.data(), &count);
  caller.groups.resize(static_cast<size_t>(std::max(count, 0)));
  return caller;
}

// One read per call, so the poll loop stays responsive; end of file or a real error closes the
// stream and sets it to -1, and poll then skips it. EINTR keeps it for the next round.
void drain(int& fd, std::string& into) {
  char buffer[65536];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

// Forks so that the test process stays root. The child sets groups, then gid, then uid, because
// after setresuid it can no longer change the other two. Returns 255 if the switch failed or the
// child did not exit normally.
int SignalAs(const std::string& account, pid_t pid, int signal) {
  Caller caller = lookupCaller(account);
  pid_t child = fork();
  if (child < 0) return errno;
  if (child == 0) {
    if (setgroups(caller.groups.size(), caller.groups.data()) != 0 ||
        setresgid(caller.gid, caller.gid, caller.gid) != 0 ||
        setresuid(caller.uid, caller.uid, caller.uid) != 0) {
      _exit(255);
    }
    _exit(kill(pid, signal) == 0 ? 0 : errno);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Each thread's children file lists only that thread's children, so every task is read. A process
// that has gone yields an empty list.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string task = "/proc/" + std::to_string(pid) + "/task/";
  DIR* threads = opendir(task.c_str());
  while (threads != nullptr) {
    const dirent* entry = readdir(threads);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    std::string path = task + entry->d_name + "/children";
    FILE* file = fopen(path.c_str(), "re");
    if (file == nullptr) continue;
    int child = 0;
    while (fscanf(file, "%d", &child) == 1) children.push_back(child);
    fclose(file);
  }
  if (threads != nullptr) closedir(threads);
  return children;
}

// Prefix match on each line; key "Uid:" yields e.g. "Uid:\t1001\t1001\t1001\t1001". An absent key
// gives "KEY missing", so a comparison fails with a readable text.
std::string StatusLine(const std::string& status, std::string_view key) {
  for (size_t at = 0; at < status.size();) {
    size_t end = status.find('\n', at);
    if (end == std::string::npos) end = status.size();
    std::string_view line(status.data() + at, end - at);
    if (line.starts_with(key)) return std::string(line);
    at = end + 1;
  }
  return std::string(key) + " missing";
}

// A missing State line leaves '?', which counts as not stopped.
bool IsStopped(pid_t pid) {
  FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
  if (status == nullptr) return false;
  char line[256];
  char state = '?';
  while (fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "State:", 6) == 0) std::sscanf(line, "State: %c", &state);
  }
  fclose(status);
  return state == 'T';
}

// The process's own mount-namespace link is the reference; a process whose link differs belongs to
// another sandbox. Non-numeric /proc entries are skipped by the end-pointer check, and processes
// that vanish mid-scan drop out when readlink or fopen fails. The first number after "Uid:" is the
// real uid.
std::vector<pid_t> SandboxProcessesOf(uid_t uid) {
  std::vector<pid_t> found;
  char own[64] = {};
  if (readlink("/proc/self/ns/mnt", own, sizeof own - 1) <= 0) return found;
  DIR* proc = opendir("/proc");
  while (proc != nullptr) {
    const dirent* entry = readdir(proc);
    if (entry == nullptr) break;
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    const std::string base = "/proc/" + std::string(entry->d_name);
    char namespaceLink[64] = {};
    if (readlink((base + "/ns/mnt").c_str(), namespaceLink, sizeof namespaceLink - 1) <= 0 ||
        std::strcmp(namespaceLink, own) != 0) {
      continue;
    }
    FILE* status = fopen((base + "/status").c_str(), "re");
    if (status == nullptr) continue;
    char line[256];
    char state = '?';
    long real = -1;
    while (fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "State:", 6) == 0) std::sscanf(line, "State: %c", &state);
      if (std::strncmp(line, "Uid:", 4) == 0) std::sscanf(line, "Uid: %ld", &real);
    }
    fclose(status);
    if (real == static_cast<long>(uid) && state != 'Z') found.push_back(static_cast<pid_t>(pid));
  }
  if (proc != nullptr) closedir(proc);
  return found;
}

// At most 100 rescans 10 ms apart, about one second.
std::vector<pid_t> AwaitNoSandboxProcessesOf(uid_t uid) {
  std::vector<pid_t> left = SandboxProcessesOf(uid);
  for (int i = 0; i < 100 && !left.empty(); ++i) {
    usleep(10'000);
    left = SandboxProcessesOf(uid);
  }
  return left;
}

// Rescans because processes forked between scans appear only in a later round; zombies are not
// listed, so it returns once only zombies remain, or after 1000 rounds.
void KillSandboxProcessesOf(uid_t uid) {
  for (int round = 0; round < 1000; ++round) {
    std::vector<pid_t> left = SandboxProcessesOf(uid);
    if (left.empty()) return;
    for (pid_t pid : left) kill(pid, SIGKILL);
    usleep(1000);
  }
}

// Only the exact value "1" counts.
bool Sanitized() {
  const char* value = std::getenv("TARNWICK_SANITIZED");
  return value != nullptr && std::string_view(value) == "1";
}

// All pipe ends are close-on-exec, so only the copies made with dup2 onto 0, 1 and 2 survive the
// exec. argv and envp are built before the fork. On a failure the returned Running has pid -1,
// which FinishTarnwick turns into an Outcome with status -1.
Running StartTarnwick(const Invocation& invocation) {
  Caller caller = lookupCaller(invocation.caller);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }

  std::vector<std::string> argvStorage = {kBinary};
  argvStorage.insert(argvStorage.end(), invocation.args.begin(), invocation.args.end());
  std::vector<char*> argv;
  // With the flag, argv holds only its terminating null: argc 0.
  if (!invocation.emptyArgumentVector) {
    for (auto& argument : argvStorage) argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> envStorage = invocation.environment;
  std::vector<char*> envp;
  for (auto& entry : envStorage) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const bool sanitized = Sanitized();
  const bool oldestKernel = OldestKernelAsked();

  pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return {};
  }
  if (child == 0) {
    if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) childFail("dup2");
    // umask and chdir happen while still root, so the caller need not be able to reach cwd.
    umask(invocation.umask);
    if (chdir(invocation.cwd.c_str()) != 0) childFail("chdir");
    // As root, before the switch: the filter then follows tarnwick through
    // its set-user-id start.
    if (oldestKernel && !InstallOldestKernelFilter()) childFail("seccomp filter");
    // Set while root, since changing securebits needs privilege the switch takes away.
    if (invocation.securebits != 0 && prctl(PR_SET_SECUREBITS, invocation.securebits) != 0) {
      childFail("securebits");
    }
    // Groups, then gid, then uid: in the setuid case the uid change gives up root, and the other
    // two could not be changed after it.
    if (setgroups(caller.groups.size(), caller.groups.data()) != 0) childFail("setgroups");
    if (setresgid(caller.gid, caller.gid, caller.gid) != 0) childFail("setresgid");
    // A setuid binary starts with the caller as real user and root as
    // effective user; the sanitizer build gets the same without the bit.
    uid_t effective = sanitized ? 0 : caller.uid;
    if (setresuid(caller.uid, effective, effective) != 0) childFail("setresuid");
    // An earlier StartTarnwick leaves this process ignoring SIGPIPE, which fork and exec would
    // pass on; resetting it first means tarnwick gets only the dispositions that ignoredSignals
    // asks for.
    signal(SIGPIPE, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : invocation.ignoredSignals) signal(number, SIG_IGN);
    for (int number : invocation.blockedSignals) sigaddset(&blocked, number);
    if (sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0) childFail("sigprocmask");
    // The /dev/null descriptor is opened without close-on-exec, so its copy stays open across the
    // exec; if open already returned the wanted number, it is kept rather than closed.
    if (invocation.leakedDescriptor >= 0) {
      int opened = open("/dev/null", O_RDONLY);
      if (opened < 0 || dup2(opened, invocation.leakedDescriptor) < 0) childFail("leak");
      if (opened != invocation.leakedDescriptor) close(opened);
    }
    // Runs last, with the streams, identity, umask, signals and descriptors already in place.
    if (invocation.prepare) invocation.prepare();
    // execve returns only on failure.
    execve(kBinary, argv.data(), envp.data());
    childFail("execve");
  }
  // The parent closes the child's ends, so end of file on output and error arrives once tarnwick
  // and any descendant holding them have exited.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A tarnwick that has stopped reading, or closed its input, must not end
  // the test with SIGPIPE when more input is written; the write fails.
  signal(SIGPIPE, SIG_IGN);
  return Running{child, in[1], out[0], err[0]};
}

// Empty input closes stdin at once so tarnwick sees end of file; otherwise the write end is made
// non-blocking, so a tarnwick that stops reading cannot stall the loop. poll ignores negative
// descriptors, so closed streams drop out, and its one-second timeout lets the deadline be
// checked.
Outcome FinishTarnwick(Running& running, std::string_view input) {
  Outcome outcome;
  if (running.pid < 0) return outcome;
  int& inFd = running.input;
  int& outFd = running.output;
  int& errFd = running.error;
  size_t written = 0;
  if (input.empty()) {
    if (inFd >= 0) close(inFd);
    inFd = -1;
  } else {
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  const time_t deadline = time(nullptr) + kTimeoutSeconds;
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    int ready = poll(fds, 3, 1000);
    if (time(nullptr) > deadline) {
      kill(running.pid, SIGKILL);
      ADD_FAILURE() << "tarnwick did not finish within " << kTimeoutSeconds << " s";
      break;
    }
    if (ready <= 0) continue;
    if (fds[0].revents != 0) drain(outFd, outcome.out);
    if (fds[1].revents != 0) drain(errFd, outcome.err);
    if (inFd >= 0 && fds[2].revents != 0) {
      ssize_t put = write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // Closes stdin once everything is written, or on a hard error such as EPIPE, which arrives
      // as an error because SIGPIPE is ignored here.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  // Descriptors are still open here only when the deadline ended the loop.
  for (int* fd : {&inFd, &outFd, &errFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  int status = 0;
  while (waitpid(running.pid, &status, 0) < 0 && errno == EINTR) {
  }
  running.pid = -1;
  // A signal death maps to 128 plus its number; SIGKILL gives 137.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

Outcome RunTarnwick(const Invocation& invocation) {
  Running running = StartTarnwick(invocation);
  return FinishTarnwick(running, invocation.input);
}

Outcome RunTarnwick(std::vector<std::string> args) {
  Invocation invocation;
  invocation.args = std::move(args);
  return RunTarnwick(invocation);
}

// ErrorLine("X", "y") gives "[error]X: y[/error]\n".
std::string ErrorLine(std::string_view code, std::string_view message) {
  std::string line = "[error]";
  line.append(code).append(": ").append(message).append("[/error]\n");
  return line;
}

// O_NOFOLLOW makes a symlink at path fail the open. fchown and fchmod on the open descriptor give
// an existing file, or one whose mode the umask cut, exactly the requested owner and mode.
void WriteFile(const std::string& path, std::string_view content, mode_t mode, uid_t uid,
               gid_t gid) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  ASSERT_GE(fd, 0) << "open " << path << ": " << std::strerror(errno);
  EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  EXPECT_EQ(fchown(fd, uid, gid), 0);
  EXPECT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

// Reads to end of file; an open failure fails the test and yields an empty string, and a read
// error just ends the content early.
std::string ReadFile(const std::string& path) {
  std::string content;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
    return content;
  }
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
  close(fd);
  return content;
}

// chmod after mkdir because the umask may have cleared bits of mode.
void MakeDirectory(const std::string& path, mode_t mode, uid_t uid, gid_t gid) {
  ASSERT_EQ(mkdir(path.c_str(), mode), 0) << "mkdir " << path << ": " << std::strerror(errno);
  EXPECT_EQ(chown(path.c_str(), uid, gid), 0);
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
}

struct stat Stat(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    ADD_FAILURE() << "lstat " << path << ": " << std::strerror(errno);
  }
  return status;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) {
    ADD_FAILURE() << "opendir " << path << ": " << std::strerror(errno);
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

// The old log is removed first, so each install starts a new one; an empty variant removes the
// library and writes no control file.
void InstallFakeLve(std::string_view variant, std::string_view control) {
  unlink((std::string(kControl) + "/lve.log").c_str());
  if (variant.empty()) {
    unlink("/usr/lib/liblve.so.0");
    return;
  }
  std::string source = std::string(kFakes) + "/" + std::string(variant) + ".so.0";
  WriteFile("/usr/lib/liblve.so.0", ReadFile(source), 0755, 0, 0);
  WriteFile(std::string(kControl) + "/lve.conf", control, 0644, 0, 0);
}

std::string FakeLvePath() {
  // With /lib merged into /usr/lib the loader's search meets /lib first.
  char* lib = realpath("/lib", nullptr);
  bool merged = lib != nullptr && std::string_view(lib) == "/usr/lib";
  std::free(lib);
  return merged ? "/lib/liblve.so.0" : "/usr/lib/liblve.so.0";
}

// "Moving process 123 to" becomes "Moving process N to". The lowercase "process" in the first
// marker keeps the second marker from matching inside it; a marker with no digits after it stays
// as it is.
std::string MaskPids(std::string text) {
  for (std::string_view marker : {"Moving process ", "Process "}) {
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
      at += marker.size();
      size_t end = text.find_first_not_of("0123456789", at);
      if (end == std::string::npos) end = text.size();
      if (end > at) text.replace(at, end - at, "N");
    }
  }
  return text;
}

// Unlike ReadFile, a missing log gives an empty string without failing the test.
std::string FakeLveLog() {
  std::string path = std::string(kControl) + "/lve.log";
  return Exists(path) ? ReadFile(path) : std::string();
}

}  // namespace tarnwick::blackbox
