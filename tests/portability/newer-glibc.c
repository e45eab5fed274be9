// Calls two functions that glibc 2.28 lacks (getdents64 from 2.30,
// strerrordesc_np from 2.32) beside two that the check lets pass by name:
// stat, versioned GLIBC_2.33 but inlined by older headers, and dlopen.
// Declared weak here, so that the test suite still builds against an older
// glibc (where the check has nothing to find).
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
