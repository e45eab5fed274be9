// The floor for "list": getdents64, an fstatat of each entry, one write.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes exactly one argument, the directory to list. A wrong count exits with 2, and any failing
// call exits with 1.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int directory = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (directory < 0) return 1;
  size_t bufferSize = 256 * 1024, size = 0, capacity = 1 << 20;
  char* buffer = malloc(bufferSize);
  char* out = malloc(capacity);
  ssize_t count;
  // Each getdents64 call fills the buffer with a batch of variable-length records. The loop ends
  // at 0, the end of the directory, or at a negative failure, which is checked after the loop.
  while ((count = getdents64(directory, buffer, bufferSize)) > 0) {
    for (ssize_t offset = 0; offset < count;) {
      struct dirent64* entry = (struct dirent64*)(buffer + offset);
      // The offset moves past the record before the skip below, so the continue for "." and ".."
      // still advances.
      offset += entry->d_reclen;
      const char* name = entry->d_name;
      if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
      struct stat status;
      if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return 1;
      // The terminating NUL is copied as well, so out holds the names separated by NUL bytes.
      size_t length = strlen(name) + 1;
      if (size + length > capacity) out = realloc(out, capacity *= 2);
      memcpy(out + size, name, length);
      size += length;
    }
  }
  if (count < 0) return 1;
  return write(1, out, size) == (ssize_t)size ? 0 : 1;
}
