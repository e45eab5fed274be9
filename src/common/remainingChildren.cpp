#include "common/remainingChildren.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fd.h"

namespace tarnwick::common {
namespace {

// Reads a whole small /proc file into buffer, terminated; false on failure.
bool readSmallFile(int directory, const char* path, char* buffer, size_t size) {
  UniqueFd file(openat(directory, path, O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return false;
  size_t used = 0;
  while (used + 1 < size) {
    ssize_t got = read(file.Get(), buffer + used, size - 1 - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<size_t>(got);
  }
  buffer[used] = '\0';
  return true;
}

// Calls act with each pid in a text of decimal numbers separated by blanks.
template <typename Act>
void forEachNumber(const char* text, Act act) {
  while (*text != '\0') {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text) break;
    if (number > 0) act(static_cast<pid_t>(number));
    text = end;
  }
}

struct ProcessStat {
  char State = '?';
  pid_t Parent = 0;
  pid_t Group = 0;
};

// The state letter, the parent and the process group of pid from its
// "stat". They follow the name in parentheses, which may itself hold blanks
// and parentheses.
bool readStat(pid_t pid, ProcessStat& stat) {
  char path[48];
  char text[512];
  (void)std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  if (!readSmallFile(AT_FDCWD, path, text, sizeof text)) return false;
  const char* close = std::strrchr(text, ')');
  if (close == nullptr || close[1] != ' ' || close[2] == '\0') return false;
  stat.State = close[2];
  char* end = nullptr;
  stat.Parent = static_cast<pid_t>(std::strtol(close + 3, &end, 10));
  stat.Group = static_cast<pid_t>(std::strtol(end, &end, 10));
  return true;
}

// The children as each thread's "children" file lists them (Linux 4.2
// unconditionally, earlier with CONFIG_PROC_CHILDREN). False when the file
// is not there.
template <typename Act>
bool forEachChildListed(Act act) {
  char path[64];
  (void)std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(getpid()));
  // One thread: the account's process never starts another.
  char list[16384];
  if (!readSmallFile(AT_FDCWD, path, list, sizeof list)) return false;
  forEachNumber(list, act);
  // A list that filled the buffer may go on; what is left is found in the
  // next round.
  return true;
}

// Where that file is missing: every process in /proc whose parent is this
// one.
template <typename Act>
bool forEachChildScanned(Act act) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    ProcessStat stat;
    if (readStat(static_cast<pid_t>(pid), stat) && stat.Parent == self) act(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return true;
}

// Waits a little for a SIGSTOP to take effect.
bool awaitStopped(pid_t child, pid_t& group) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    ProcessStat stat;
    if (!readStat(child, stat)) return false;
    group = stat.Group;
    const char state = stat.State;
    if (state == 'T' || state == 't') return true;
    if (state == 'Z' || state == 'X') return false;
    usleep(100);
  }
  return false;
}

constexpr size_t kRoundMax = 1024;

}  // namespace

void EndRemainingChildren() {
  // Rounds in a row that found nothing to end while the kernel still counts
  // a child: an orphan on its way to us, or one that /proc does not show.
  constexpr int kPatience = 100;
  int idle = 0;
  pid_t children[kRoundMax];
  while (true) {
    // Each of them is our child and not yet reaped by us, so its pid is
    // still its own.
    size_t listed = 0;
    auto collect = [&children, &listed](pid_t child) {
      if (listed < kRoundMax) children[listed++] = child;
    };
    if (!forEachChildListed(collect) && !forEachChildScanned(collect)) return;

    // Stopped first, so that none of them forks again or leaves its
    // process group. A group lives in the session of its members, and
    // every process of a session descends from its leader, which is ours:
    // the whole group is ours, and a stopped member that we have not
    // reaped keeps its number from being reused. SIGKILLing the group ends
    // at once everything that stayed in it, grandchildren included, however
    // fast they fork; what left it comes to us as orphans, for the next
    // round.
    for (size_t i = 0; i < listed; ++i) kill(children[i], SIGSTOP);
    const pid_t ownGroup = getpgrp();
    int signalled = 0;
    for (size_t i = 0; i < listed; ++i) {
      pid_t group = 0;
      if (awaitStopped(children[i], group) && group > 1 && group != ownGroup) kill(-group, SIGKILL);
      if (kill(children[i], SIGKILL) == 0) ++signalled;
    }

    // Reap what has ended; wait only while something signalled is still
    // on its way out, so that an orphan that arrives after the listing
    // cannot hold the loop.
    for (int reaped = 0;;) {
      const pid_t ended = waitpid(-1, nullptr, reaped < signalled ? 0 : WNOHANG);
      if (ended > 0) {
        ++reaped;
      } else if (ended < 0 && errno == ECHILD) {
        return;
      } else if (ended == 0 || errno != EINTR) {
        break;
      }
    }

    // A child that took other ids (a set-user-id program it ran) may not be
    // ended by us; what is left then is beyond us.
    if (signalled > 0) {
      idle = 0;
    } else if (listed > 0 || ++idle > kPatience) {
      return;
    } else {
      usleep(1000);
    }
  }
}

}  // namespace tarnwick::common
