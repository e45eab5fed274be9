#pragma once

// The "oldest kernel" mode of the black-box tests: tarnwick runs as on
// Linux 4.18, every system call added after it answering ENOSYS, so that
// each fallback for a newer call is exercised.
namespace tarnwick::blackbox {

// True when TARNWICK_OLDEST_KERNEL=1 asks for the mode.
bool OldestKernelAsked();

// Installs, for the calling process and every program it executes, a seccomp
// filter that answers ENOSYS to every x86_64 system call newer than Linux
// 4.18, and proves it on close_range. Needs root (CAP_SYS_ADMIN): it does not
// set no_new_privs, which would keep the set-user-id bit from taking effect.
// False with errno set on failure.
bool InstallOldestKernelFilter();

}  // namespace tarnwick::blackbox
