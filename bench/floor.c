/*
 * What every tarnwick start must pay, as a plain C program: glibc linked
 * dynamically (for NSS), started setuid root, the caller looked up in the
 * user database, one error line. Built dynamically and installed setuid root
 * by startup.sh, it shows how much of tarnwick's start-up is this floor.
 */
#include <pwd.h>
#include <string.h>
#include <unistd.h>

int main(void) {
  struct passwd *caller = getpwuid(getuid());
  if (caller == NULL || strcmp(caller->pw_name, "sitekeep") != 0) return 1;
  static const char line[] = "[error]OperationNotFound: unknown operation provided: nope[/error]\n";
  (void)!write(STDERR_FILENO, line, sizeof line - 1);
  return 42;
}
