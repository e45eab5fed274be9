/*
 * What a whole account request must pay, as a plain C program: glibc linked
 * dynamically (for NSS), started setuid root, the caller and the account
 * looked up in the user database, the account's panel file opened, the
 * switch to the account's groups, gid and uid, and an is-exist of the path
 * in argv[1] ("1\n" or "0\n").
 *
 * Built with -DSPLIT it also pays for what tarnwick's split of the caller's
 * and the account's process costs: a socket pair, a fork, the parent's own
 * switch to the caller (CAP_KILL kept, not dumpable), a ready byte, the
 * parent-death signal armed twice in the child, the wait and the second
 * exit. request.sh runs both beside tarnwick.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static int work(const struct passwd *account, const char *path) {
  gid_t gid = account->pw_gid;
  if (setgroups(1, &gid) != 0 || setgid(gid) != 0) return 42;
#ifdef SPLIT
  pid_t parent = getppid();
  if (setresuid(0, account->pw_uid, 0) != 0) return 42;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return 42;
  if (setresuid(account->pw_uid, account->pw_uid, account->pw_uid) != 0) return 42;
#else
  if (setuid(account->pw_uid) != 0) return 42;
#endif
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  (void)!write(STDOUT_FILENO, fd >= 0 ? "1\n" : "0\n", 2);
  return 0;
}

int main(int argc, char **argv) {
  struct passwd *caller = getpwuid(getuid());
  if (caller == NULL || strcmp(caller->pw_name, "sitekeep") != 0 || argc < 2) return 1;
  struct passwd *account = getpwnam("alice");
  if (account == NULL || account->pw_uid == 0 || account->pw_gid == 0) return 42;
  int panel = open("/var/cpanel/users/alice", O_RDONLY | O_CLOEXEC);
  if (panel < 0) return 42;
  close(panel);
#ifndef SPLIT
  return work(account, argv[1]);
#else
  signal(SIGCHLD, SIG_DFL);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 42;
  pid_t child = fork();
  if (child < 0) return 42;
  char byte = 'r';
  if (child == 0) {
    close(ends[0]);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || recv(ends[1], &byte, 1, 0) != 1) _exit(42);
    _exit(work(account, argv[1]));
  }
  close(ends[1]);
  uid_t uid = getuid();
  gid_t gid = getgid();
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[2] = {{1U << CAP_KILL, 1U << CAP_KILL, 0}, {0, 0, 0}};
  if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setresgid(gid, gid, gid) != 0 ||
      setresuid(uid, uid, uid) != 0 || syscall(SYS_capset, &header, data) != 0 ||
      prctl(PR_SET_DUMPABLE, 0) != 0) {
    _exit(42);
  }
  if (send(ends[0], &byte, 1, MSG_NOSIGNAL) != 1) _exit(42);
  while (recv(ends[0], &byte, 1, 0) == 1) {
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) _exit(42);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
#endif
}
