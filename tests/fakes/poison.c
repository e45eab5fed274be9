/* Stands in for a library that a hostile caller hands to the loader through
 * LD_PRELOAD or LD_LIBRARY_PATH: loaded, it leaves a mark in the sandbox's
 * control directory and on standard error. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void poison(void) {
  int fd = open("/srv/control/poisoned", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ssize_t written = 0;
  if (fd >= 0) {
    written = write(fd, "loaded\n", 7);
    close(fd);
  }
  written = write(2, "poisoned\n", 9);
  (void)written;
}
