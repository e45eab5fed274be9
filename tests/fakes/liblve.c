/*
 * A stand-in for CloudLinux's liblve.so.0 in the test sandbox. Its loading
 * and each call are appended to /srv/control/lve.log, and so is the identity
 * the process has when it exits (the library pins itself, so that it sees
 * the exit even after dlclose). The results come from the control file
 * /srv/control/lve.conf, one "key=value" a line:
 *   init=null        init_lve gives NULL (default: a handle)
 *   enter=N          lve_enter_flags gives N (default 0)
 *   vanish=1         lve_enter_flags removes the entered uid from /etc/passwd
 *   jail=N           jail gives N (default 1)
 *   jail_message=T   the text jail leaves in the error buffer
 *   leak=PATH        jail opens PATH without close-on-exec and keeps it open
 * Building with -DOMIT_<SYMBOL> leaves that function out.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char setting[256];

static const char *lookup(const char *key) {
  FILE *control = fopen("/srv/control/lve.conf", "re");
  if (control == NULL) return NULL;
  char line[256];
  size_t length = strlen(key);
  const char *found = NULL;
  while (fgets(line, sizeof line, control) != NULL) {
    if (strncmp(line, key, length) == 0 && line[length] == '=') {
      line[strcspn(line, "\n")] = '\0';
      snprintf(setting, sizeof setting, "%s", line + length + 1);
      found = setting;
    }
  }
  fclose(control);
  return found;
}

static int number(const char *key, int fallback) {
  const char *value = lookup(key);
  return value == NULL ? fallback : atoi(value);
}

/* Opened while the process is still root, kept for the exit after the
 * identity switch. */
static int log_fd = -1;

static void logf_(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void logf_(const char *format, ...) {
  if (log_fd < 0) return;
  va_list arguments;
  va_start(arguments, format);
  vdprintf(log_fd, format, arguments);
  va_end(arguments);
  dprintf(log_fd, "\n");
}

__attribute__((constructor)) static void loaded(void) {
  log_fd = open("/srv/control/lve.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  Dl_info self;
  if (dladdr(&log_fd, &self) != 0) dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  logf_("loaded");
}

__attribute__((destructor)) static void exiting(void) {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid, groups[64];
  getresuid(&ruid, &euid, &suid);
  getresgid(&rgid, &egid, &sgid);
  int count = getgroups(64, groups);
  char list[64 * 12] = "";
  for (int i = 0; i < count; ++i) {
    snprintf(list + strlen(list), sizeof list - strlen(list), "%s%u", i > 0 ? " " : "", groups[i]);
  }
  logf_("exit uid=%u,%u,%u gid=%u,%u,%u groups=%s", ruid, euid, suid, rgid, egid, sgid, list);
}

struct liblve {
  int magic;
  void (*release)(void *);
};

#ifndef OMIT_INIT_LVE
struct liblve *init_lve(void *(*allocate)(size_t), void (*release)(void *)) {
  const char *mode = lookup("init");
  logf_("init_lve");
  if (mode != NULL && strcmp(mode, "null") == 0) return NULL;
  struct liblve *lve = allocate(sizeof *lve);
  lve->magic = 0x1e5e;
  lve->release = release;
  return lve;
}
#endif

#ifndef OMIT_LVE_ENTER_FLAGS
/* Rewrites the bind-mounted /etc/passwd in place without the lines of uid. */
static void vanish(uint32_t uid) {
  static char text[65536];
  char prefix[32];
  FILE *database = fopen("/etc/passwd", "r+e");
  if (database == NULL) return;
  size_t length = 0;
  char line[1024];
  while (fgets(line, sizeof line, database) != NULL) {
    const char *field = strchr(line, ':');
    field = field == NULL ? NULL : strchr(field + 1, ':');
    snprintf(prefix, sizeof prefix, ":%u:", uid);
    if (field != NULL && strncmp(field, prefix, strlen(prefix)) == 0) continue;
    length += (size_t)snprintf(text + length, sizeof text - length, "%s", line);
  }
  rewind(database);
  fwrite(text, 1, length, database);
  fflush(database);
  if (ftruncate(fileno(database), (off_t)length) != 0) logf_("vanish failed");
  fclose(database);
}

int lve_enter_flags(struct liblve *lve, uint32_t id, uint32_t *cookie, int flags) {
  logf_("lve_enter_flags id=%u cookie=%u flags=%d valid=%d", id, *cookie, flags,
        lve != NULL && lve->magic == 0x1e5e);
  if (number("vanish", 0) == 1) vanish(id);
  return number("enter", 0);
}
#endif

#ifndef OMIT_DESTROY_LVE
int destroy_lve(struct liblve *lve) {
  logf_("destroy_lve valid=%d", lve != NULL && lve->magic == 0x1e5e);
  if (lve != NULL) lve->release(lve);
  return 0;
}
#endif

#ifndef OMIT_JAIL
int jail(struct passwd *entry, char *error) {
  logf_("jail name=%s uid=%u buffer_zero=%d", entry->pw_name, entry->pw_uid, error[0] == 0 && error[8191] == 0);
  const char *leak = lookup("leak");
  if (leak != NULL && open(leak, O_RDONLY) < 0) logf_("leak failed");
  const char *message = lookup("jail_message");
  if (message != NULL) snprintf(error, 8192, "%s", message);
  return number("jail", 1);
}
#endif
