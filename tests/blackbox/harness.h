#pragma once

// Runs the installed tarnwick inside the sandbox as a chosen caller and
// collects what it wrote. The test process itself is root in the sandbox.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::blackbox {

inline constexpr const char* kBinary = "/srv/bin/tarnwick";
inline constexpr const char* kFakes = "/srv/fakes";
inline constexpr const char* kControl = "/srv/control";

struct Invocation {
  std::vector<std::string> args;  // arguments after argv[0]
  std::string input;              // written to stdin, then closed
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  // Account that starts tarnwick; a number is a uid without a database entry.
  std::string caller = "sitekeep";
  std::string cwd = "/";
  mode_t umask = 022;
  // What a careless caller may leave behind: signals set to be ignored or
  // blocked, and a descriptor open without close-on-exec (on /dev/null).
  std::vector<int> ignoredSignals;
  std::vector<int> blockedSignals;
  int leakedDescriptor = -1;
  // Securebits (SECBIT_*) set while still root, before the switch to the
  // caller; they survive the switch and the exec.
  unsigned long securebits = 0;
  // Started with an empty argument vector (argc 0); args is then ignored.
  bool emptyArgumentVector = false;
  // Runs in the child just before the exec, with the streams, the caller's
  // identity and the umask in place: to close descriptors, lower limits or
  // change signal dispositions as a hostile caller might.
  std::function<void()> prepare;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit code, or 128 + the signal that ended it
};

Outcome RunTarnwick(const Invocation& invocation);
Outcome RunTarnwick(std::vector<std::string> args);

// A tarnwick that is still running, for tests that feed its standard input
// themselves or end it with a signal. The test process is root and may kill
// it.
struct Running {
  pid_t pid = -1;
  int input = -1;  // write end of its standard input
  int output = -1;
  int error = -1;
};
// Starts tarnwick; invocation.input is not written.
Running StartTarnwick(const Invocation& invocation);
// Writes input, closes standard input, collects both outputs and reaps it.
Outcome FinishTarnwick(Running& running, std::string_view input = {});

// "[error]CODE: MESSAGE[/error]\n"
std::string ErrorLine(std::string_view code, std::string_view message);

// Root-side fixture helpers. Each fails the running test on error.
void WriteFile(const std::string& path, std::string_view content, mode_t mode = 0644,
               uid_t uid = 1001, gid_t gid = 1001);
std::string ReadFile(const std::string& path);
void MakeDirectory(const std::string& path, mode_t mode = 0755, uid_t uid = 1001,
                   gid_t gid = 1001);
struct stat Stat(const std::string& path);  // lstat
bool Exists(const std::string& path);       // lstat succeeds
std::vector<std::string> ListDirectory(const std::string& path);  // sorted, no . and ..

// Puts the fake liblve variant NAME (e.g. "liblve", "liblve-no-jail") at
// /usr/lib/liblve.so.0 and writes its control file; an empty NAME removes
// the library. Each install starts a new log.
void InstallFakeLve(std::string_view variant, std::string_view control = "");
std::string FakeLveLog();

// Where the loader finds the installed fake, as its error texts name it.
std::string FakeLvePath();

// The text with the process id in the plain lines of the LVE and CageFS
// entry ("Process 123 ...", "Moving process 123 ...") replaced by N.
std::string MaskPids(std::string text);

// Sends signal to pid from a process that has only the account's ids (its
// uid, gid and groups, no capabilities); 0 or the errno of the kill.
int SignalAs(const std::string& account, pid_t pid, int signal);

// The children of pid, as /proc lists them.
std::vector<pid_t> ChildrenOf(pid_t pid);

// The line of a /proc/PID/status text that starts with key, without its
// newline.
std::string StatusLine(const std::string& status, std::string_view key);

// Whether pid is stopped (state T in /proc); false when it is gone.
bool IsStopped(pid_t pid);

// The processes of uid in this sandbox (the same mount namespace), zombies
// left out. Other sandboxes on the machine may run the same accounts.
std::vector<pid_t> SandboxProcessesOf(uid_t uid);

// Waits up to a second for SandboxProcessesOf(uid) to be empty, then yields
// what is left.
std::vector<pid_t> AwaitNoSandboxProcessesOf(uid_t uid);

// Ends every process of uid in this sandbox, so that what a failed test
// left running does not outlive it.
void KillSandboxProcessesOf(uid_t uid);

// True when the binary under test is the sanitizer build.
bool Sanitized();

}  // namespace tarnwick::blackbox
