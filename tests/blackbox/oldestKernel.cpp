#include "oldestKernel.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace tarnwick::blackbox {
namespace {

// rseq and io_pgetevents were the last calls Linux 4.18 added on x86_64;
// the numbers between them and pidfd_send_signal (5.1) were never used.
// Above the last one the filter answers ENOSYS generically, which covers
// every later call (clone3, close_range, openat2, faccessat2, ...) and those
// newer than the kernel headers here, and the x32 calls besides.
constexpr unsigned kLastCallOfLinux418 = 334;
#if defined(__x86_64__)
static_assert(__NR_io_pgetevents == 333 && __NR_rseq == kLastCallOfLinux418);
static_assert(__NR_pidfd_send_signal == 424);
#endif

}  // namespace

bool OldestKernelAsked() {
  const char* value = std::getenv("TARNWICK_OLDEST_KERNEL");
  return value != nullptr && std::string_view(value) == "1";
}

bool InstallOldestKernelFilter() {
#if defined(__x86_64__)
  // Calls of another architecture (int 0x80) pass: tarnwick makes none.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, kLastCallOfLinux418, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter = {sizeof program / sizeof program[0], program};
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) return false;
  // close_range of an empty range is EINVAL wherever the call exists.
  if (syscall(__NR_close_range, 1U, 0U, 0U) == 0 || errno != ENOSYS) {
    errno = ENOTRECOVERABLE;
    return false;
  }
  return true;
#else
  errno = ENOSYS;
  return false;
#endif
}

}  // namespace tarnwick::blackbox
