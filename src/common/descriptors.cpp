#include "common/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarnwick::common {
namespace {

// The kernel headers of the oldest systems served (Linux 4.18) predate
// close_range; 436 is its number in the table that x86_64, arm64 and the
// others share.
#ifdef SYS_close_range
constexpr long kCloseRange = SYS_close_range;
#else
constexpr long kCloseRange = 436;
#endif
constexpr unsigned kCloseRangeCloseOnExec = 1U << 2;  // CLOSE_RANGE_CLOEXEC

// Calls act on every open descriptor from first on but the walk's own.
template <typename Act>
MaybeError walkDescriptors(int first, Act act) {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return SystemError("open", "/proc/self/fd", errno);
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd < first || fd == own) continue;
    act(static_cast<int>(fd));
  }
  closedir(directory);
  return std::nullopt;
}

MaybeError markCloseOnExecByWalk() {
  return walkDescriptors(3, [](int fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  });
}

}  // namespace

void SanitizeInheritedDescriptors() {
  // A set-id start (AT_SECURE) has had 0, 1 and 2 filled by the C library
  // before main, more strictly than here: standard input on /dev/full for
  // writing only, the other two on /dev/null for reading only, so any use
  // fails. Checking them again would cost three calls on every start.
  const bool filledByLibrary = getauxval(AT_SECURE) != 0;
  for (int fd = 0; fd <= 2 && !filledByLibrary; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() returns the lowest free number, which is this one. Opened the
    // wrong way round, as the C library does for a setuid start, so that a
    // closed stream fails when used instead of reading as empty.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened != fd) std::_Exit(127);
  }
  // Without /proc there is nothing more to do here; a child is started only
  // after a second marking that must succeed.
  (void)MarkDescriptorsCloseOnExec();
}

MaybeError MarkDescriptorsCloseOnExec() {
  // ENOSYS before Linux 5.9, EINVAL for the flag before 5.11: walk instead.
  if (syscall(kCloseRange, 3U, ~0U, kCloseRangeCloseOnExec) == 0) return std::nullopt;
  return markCloseOnExecByWalk();
}

MaybeError CloseDescriptorsFrom(int first) {
  // ENOSYS before Linux 5.9: walk instead.
  if (syscall(kCloseRange, static_cast<unsigned>(first), ~0U, 0U) == 0) return std::nullopt;
  return walkDescriptors(first, [](int fd) { close(fd); });
}

}  // namespace tarnwick::common
