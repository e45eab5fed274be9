/*
 * A stand-in for CloudLinux's liblve.so.0 in the test sandbox. Each call is
 * appended to /srv/control/lve.log; the results come from the control file
 * /srv/control/lve.conf, one "key=value" a line:
 *   init=null        init_lve gives NULL (default: a handle)
 *   enter=N          lve_enter_flags gives N (default 0)
 *   jail=N           jail gives N (default 1)
 *   jail_message=T   the text jail leaves in the error buffer
 * Building with -DOMIT_<SYMBOL> leaves that function out.
 */
#include <pwd.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

static void logf_(const char *format, ...) __attribute__((format(printf, 1, 2)));
#include <stdarg.h>
static void logf_(const char *format, ...) {
  FILE *log = fopen("/srv/control/lve.log", "ae");
  if (log == NULL) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(log, format, arguments);
  va_end(arguments);
  fputc('\n', log);
  fclose(log);
}

struct liblve { int magic; };

#ifndef OMIT_INIT_LVE
struct liblve *init_lve(void *(*allocate)(size_t), void (*release)(void *)) {
  const char *mode = lookup("init");
  logf_("init_lve");
  if (mode != NULL && strcmp(mode, "null") == 0) return NULL;
  (void)release;
  struct liblve *lve = allocate(sizeof *lve);
  lve->magic = 0x1e5e;
  return lve;
}
#endif

#ifndef OMIT_LVE_ENTER_FLAGS
int lve_enter_flags(struct liblve *lve, uint32_t id, uint32_t *cookie, int flags) {
  logf_("lve_enter_flags id=%u cookie=%u flags=%d valid=%d", id, *cookie, flags,
        lve != NULL && lve->magic == 0x1e5e);
  return number("enter", 0);
}
#endif

#ifndef OMIT_DESTROY_LVE
int destroy_lve(struct liblve *lve) {
  logf_("destroy_lve valid=%d", lve != NULL && lve->magic == 0x1e5e);
  return 0;
}
#endif

#ifndef OMIT_JAIL
int jail(struct passwd *entry, char *error) {
  logf_("jail name=%s uid=%u buffer_zero=%d", entry->pw_name, entry->pw_uid, error[0] == 0 && error[8191] == 0);
  const char *message = lookup("jail_message");
  if (message != NULL) snprintf(error, 8192, "%s", message);
  return number("jail", 1);
}
#endif
