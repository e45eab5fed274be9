/*
 * A stand-in for the panel's PHP wrapper in the test sandbox (and, bound over
 * it, for the time limiter). NAME is the base name of its argument 0. It
 * first records what it was started with, then follows /srv/control/NAME.conf.
 *
 * Records, under /srv/control:
 *   NAME.argv     each argument followed by a NUL byte
 *   NAME.env      each environment entry followed by a NUL byte
 *   NAME.cwd      the working directory
 *   NAME.ids      "uid R E S\ngid R E S\ngroups G...\n"
 *   NAME.fds      the open descriptors, "0 1 2\n"
 *   NAME.signals  the SigBlk and SigIgn lines of /proc/self/status
 *   NAME.session  "sid N\ntty TEXT\n": its session id, and "open" when
 *                 /dev/tty opens, else the error's description
 *
 * The control file holds one action a line, done in order:
 *   stdout TEXT   writes TEXT and a line break to standard output
 *   stderr TEXT   the same to standard error
 *   cat           copies standard input to standard output
 *   sleep N       sleeps N seconds
 *   signal N      raises signal N
 *   ignore N      ignores signal N from here on
 *   stopparent    stops its parent process with SIGSTOP
 *   linger N TEXT leaves a child in a session of its own, deaf to SIGTERM
 *                 and SIGHUP, that writes TEXT and a line break to standard
 *                 output after N seconds
 *   storm         leaves a child in a session of its own that forks as fast
 *                 as it can, and so does every process it forks
 *   exit N        exits with N (without one it exits with 0)
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char **environ;

static char name[128] = "php";

static FILE *record(const char *what) {
  char path[256];
  snprintf(path, sizeof path, "/srv/control/%s.%s", name, what);
  /* A record left by another identity is replaced, not rewritten. */
  unlink(path);
  FILE *file = fopen(path, "we");
  if (file == NULL) {
    perror(path);
    exit(99);
  }
  return file;
}

static void recordTexts(const char *what, char **texts) {
  FILE *file = record(what);
  for (; *texts != NULL; ++texts) fwrite(*texts, 1, strlen(*texts) + 1, file);
  fclose(file);
}

/* Listed before anything else is opened. */
static void recordDescriptors(void) {
  int open[64];
  size_t count = 0;
  DIR *directory = opendir("/proc/self/fd");
  if (directory == NULL) exit(98);
  struct dirent *entry;
  while ((entry = readdir(directory)) != NULL && count < 64) {
    if (entry->d_name[0] == '.') continue;
    int fd = atoi(entry->d_name);
    if (fd != dirfd(directory)) open[count++] = fd;
  }
  closedir(directory);
  FILE *file = record("fds");
  for (size_t i = 0; i < count; ++i) fprintf(file, i == 0 ? "%d" : " %d", open[i]);
  fputc('\n', file);
  fclose(file);
}

static void recordIdentity(void) {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  gid_t groups[64];
  getresuid(&ruid, &euid, &suid);
  getresgid(&rgid, &egid, &sgid);
  int count = getgroups(64, groups);
  FILE *file = record("ids");
  fprintf(file, "uid %u %u %u\ngid %u %u %u\ngroups", ruid, euid, suid, rgid, egid, sgid);
  for (int i = 0; i < count; ++i) fprintf(file, " %u", groups[i]);
  fputc('\n', file);
  fclose(file);
}

static void recordSignals(void) {
  FILE *status = fopen("/proc/self/status", "re");
  if (status == NULL) exit(98);
  FILE *file = record("signals");
  char line[256];
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "SigBlk:", 7) == 0 || strncmp(line, "SigIgn:", 7) == 0) fputs(line, file);
  }
  fclose(status);
  fclose(file);
}

static void recordSession(void) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char *result = tty >= 0 ? "open" : strerror(errno);
  FILE *file = record("session");
  fprintf(file, "sid %d\ntty %s\n", (int)getsid(0), result);
  fclose(file);
  if (tty >= 0) close(tty);
}

static void copyInput(void) {
  char buffer[65536];
  ssize_t got;
  while ((got = read(0, buffer, sizeof buffer)) > 0) {
    if (write(1, buffer, (size_t)got) != got) exit(97);
  }
}

static void say(int fd, const char *text) {
  size_t length = strlen(text);
  if (write(fd, text, length) != (ssize_t)length || write(fd, "\n", 1) != 1) exit(97);
}

static void linger(const char *argument) {
  char *text = NULL;
  unsigned seconds = (unsigned)strtoul(argument, &text, 10);
  if (fork() != 0) return;
  setsid();
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  sleep(seconds);
  say(1, *text == ' ' ? text + 1 : text);
  _exit(0);
}

static void storm(void) {
  if (fork() != 0) return;
  setsid();
  for (;;) (void)fork();
}

int main(int argc, char **argv) {
  (void)argc;
  if (argv[0] != NULL) {
    const char *slash = strrchr(argv[0], '/');
    snprintf(name, sizeof name, "%s", slash == NULL ? argv[0] : slash + 1);
  }
  recordDescriptors();
  recordTexts("argv", argv);
  recordTexts("env", environ);
  char cwd[4096];
  FILE *file = record("cwd");
  fputs(getcwd(cwd, sizeof cwd) == NULL ? "(unknown)" : cwd, file);
  fclose(file);
  recordIdentity();
  recordSignals();
  recordSession();

  char path[256];
  snprintf(path, sizeof path, "/srv/control/%s.conf", name);
  FILE *control = fopen(path, "re");
  if (control == NULL) return 0;
  char line[1024];
  while (fgets(line, sizeof line, control) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    char *argument = strchr(line, ' ');
    if (argument != NULL) *argument++ = '\0';
    if (strcmp(line, "stdout") == 0) say(1, argument == NULL ? "" : argument);
    if (strcmp(line, "stderr") == 0) say(2, argument == NULL ? "" : argument);
    if (strcmp(line, "cat") == 0) copyInput();
    if (strcmp(line, "sleep") == 0) sleep((unsigned)atoi(argument));
    if (strcmp(line, "signal") == 0) raise(atoi(argument));
    if (strcmp(line, "exit") == 0) return atoi(argument);
    if (strcmp(line, "ignore") == 0) signal(atoi(argument), SIG_IGN);
    if (strcmp(line, "stopparent") == 0) kill(getppid(), SIGSTOP);
    if (strcmp(line, "linger") == 0) linger(argument);
    if (strcmp(line, "storm") == 0) storm();
  }
  fclose(control);
  return 0;
}
