/*
 * A name-service module for the user database in the test sandbox. Each
 * lookup appends a line to /srv/control/nss.log: the call, then every
 * variable of the process environment at that moment; lookups of the test
 * process itself (real user root) are left out. It then finds nothing, so
 * that the next source of /etc/nsswitch.conf answers.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <nss.h>
#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

extern char **environ;

static void record(const char *call) {
  if (getuid() == 0) return;
  int fd = open("/srv/control/nss.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  dprintf(fd, "%s", call);
  for (char **entry = environ; entry != NULL && *entry != NULL; ++entry) dprintf(fd, " %s", *entry);
  dprintf(fd, "\n");
  close(fd);
}

enum nss_status _nss_envspy_getpwuid_r(uid_t uid, struct passwd *result, char *buffer,
                                       size_t length, int *errnop) {
  (void)uid, (void)result, (void)buffer, (void)length, (void)errnop;
  record("getpwuid");
  return NSS_STATUS_NOTFOUND;
}

enum nss_status _nss_envspy_getpwnam_r(const char *name, struct passwd *result, char *buffer,
                                       size_t length, int *errnop) {
  (void)name, (void)result, (void)buffer, (void)length, (void)errnop;
  record("getpwnam");
  return NSS_STATUS_NOTFOUND;
}
