// Calls two functions that glibc 2.28 lacks (getdents64 from 2.30,
// strerrordesc_np from 2.32) beside two that the check lets pass by name:
// stat, versioned GLIBC_2.33 but inlined by older headers, and dlopen.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
  char buffer[4096];
  struct stat status;
  if (argc < 2) return 2;
  if (stat(argv[1], &status) != 0) return 1;
  if (dlopen(argv[1], RTLD_NOW) == NULL) puts(strerrordesc_np(argc));
  return getdents64(argc, buffer, sizeof buffer) < 0;
}
