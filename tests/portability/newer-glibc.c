// Built against the sysroot, calls two functions that glibc 2.28 lacks:
// getdents64, which the sysroot's glibc 2.31 has (bound to GLIBC_2.30), and
// strerrordesc_np (2.32), which it lacks, so that the weak declaration links
// unversioned. stat and dlopen, newer versions of which a current glibc
// has, stay bound to the versions of the sysroot's glibc.
#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

extern ssize_t getdents64(int fd, void* buffer, size_t size) __attribute__((weak));
extern const char* strerrordesc_np(int errnum) __attribute__((weak));

int main(int argc, char** argv) {
  char buffer[4096];
  struct stat status;
  if (argc < 2 || getdents64 == NULL || strerrordesc_np == NULL) return 2;
  if (stat(argv[1], &status) != 0) return 1;
  if (dlopen(argv[1], RTLD_NOW) == NULL) puts(strerrordesc_np(argc));
  return getdents64(argc, buffer, sizeof buffer) < 0;
}
