#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace tarnwick::common {

// Large enough that a directory of many thousand entries takes a handful of
// calls.
inline constexpr size_t kDirectoryBufferSize = size_t{256} * 1024;

struct DirectoryEntry {
  // Points into the reader's buffer and is NUL-terminated there; valid until
  // the next call of Next.
  std::string_view Name;
  // DT_REG, DT_DIR, ...; DT_UNKNOWN where the file system does not say.
  unsigned char Type = 0;
};

// Reads the entries of an open directory in batches through getdents64.
class DirectoryReader {
 public:
  DirectoryReader(int fd, std::span<char> buffer) : fd_(fd), buffer_(buffer) {}

  // The next entry other than "." and "..". False at the end of the directory
  // or on a failure, which Failure() then tells.
  bool Next(DirectoryEntry& entry);
  // The errno of the failed reading; 0 after the end.
  int Failure() const { return failure_; }

 private:
  int fd_;
  std::span<char> buffer_;
  size_t offset_ = 0;
  size_t filled_ = 0;
  int failure_ = 0;
};

// A buffer for DirectoryReader, not zeroed: getdents64 fills what it returns.
std::unique_ptr<char[]> AllocateDirectoryBuffer();

}  // namespace tarnwick::common
