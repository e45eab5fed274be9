/*
 * Walks getdents64 records held in a caller-supplied buffer. Next refills the buffer whenever
 * offset_ reaches filled_, then steps one record at a time by its stored length. Each returned
 * name points into that buffer.
 */
#include "common/directoryEntries.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnwick::common {

bool DirectoryReader::Next(DirectoryEntry& entry) {
  for (;;) {
    if (offset_ >= filled_) {
      // The system call itself: the C library wraps it only from 2.30 on.
      ssize_t count = syscall(SYS_getdents64, fd_, buffer_.data(), buffer_.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // A return of zero bytes marks the end, which is why failure_ becomes 0 there.
        failure_ = count < 0 ? errno : 0;
        return false;
      }
      filled_ = static_cast<size_t>(count);
      offset_ = 0;
    }
    const char* record = buffer_.data() + offset_;
    unsigned short length = 0;
    // memcpy, because the byte buffer carries no alignment guarantee for an unsigned short read.
    std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
    // Advancing first means skipped "." and ".." records are consumed too.
    offset_ += length;
    std::string_view name(record + offsetof(dirent64, d_name));
    if (name == "." || name == "..") continue;
    entry.Name = name;
    entry.Type = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
    return true;
  }
}

std::unique_ptr<char[]> AllocateDirectoryBuffer() {
  return std::make_unique_for_overwrite<char[]>(kDirectoryBufferSize);
}

}  // namespace tarnwick::common
