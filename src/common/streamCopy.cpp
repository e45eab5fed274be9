#include "common/streamCopy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>

#include "common/fd.h"

namespace tarnwick::common {
namespace {

constexpr size_t kBufferSize = size_t{256} * 1024;
// The most that one sendfile or splice call moves.
constexpr size_t kKernelChunk = 0x7ffff000;
constexpr int kDefaultPipeMax = 1024 * 1024;
constexpr size_t kWriteBehindStep = size_t{8} * 1024 * 1024;

// Starts writing out what has been copied into a new file every few
// megabytes, so that the disk works while the copy goes on and the flush at
// the end finds little left to do. Inactive for a descriptor below 0.
class WriteBehind {
 public:
  explicit WriteBehind(int fd) : fd_(fd) {}

  void Advance(size_t bytes) {
    if (fd_ < 0) return;
    copied_ += bytes;
    if (copied_ - started_ < kWriteBehindStep) return;
    // Only a request to start; a refusal leaves everything to the flush.
    (void)sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(copied_ - started_), SYNC_FILE_RANGE_WRITE);
    started_ = copied_;
  }

 private:
  int fd_;
  size_t copied_ = 0;
  size_t started_ = 0;
};

enum class KernelCopy { kNone, kSplice, kSendfile };

KernelCopy chooseKernelCopy(int from, int to) {
  struct stat source {};
  struct stat destination {};
  if (fstat(from, &source) != 0 || fstat(to, &destination) != 0) return KernelCopy::kNone;
  if (S_ISFIFO(source.st_mode) || S_ISFIFO(destination.st_mode)) return KernelCopy::kSplice;
  if (S_ISREG(source.st_mode)) return KernelCopy::kSendfile;
  return KernelCopy::kNone;
}

// True at the end of `from`. False when the kernel cannot serve this pair or
// a call fails: the plain loop then takes over from where the copy stands
// and, should the failure repeat, tells which side it was on.
bool copyInKernel(KernelCopy kind, int from, int to, WriteBehind& writeBehind) {
  for (;;) {
    ssize_t moved = kind == KernelCopy::kSplice
                        ? splice(from, nullptr, to, nullptr, kKernelChunk, SPLICE_F_MOVE)
                        : sendfile(to, from, nullptr, kKernelChunk);
    if (moved > 0) {
      writeBehind.Advance(static_cast<size_t>(moved));
      continue;
    }
    if (moved == 0) return true;
    if (errno != EINTR) return false;
  }
}

MaybeError writeAll(int to, std::string_view toName, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(to, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemError("write", toName, errno);
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return std::nullopt;
}

MaybeError copyThroughBuffer(int from, std::string_view fromName, int to,
                             std::string_view toName, WriteBehind& writeBehind) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  for (;;) {
    ssize_t count = read(from, buffer.get(), kBufferSize);
    if (count == 0) return std::nullopt;
    if (count < 0) {
      if (errno == EINTR) continue;
      return SystemError("read", fromName, errno);
    }
    if (auto error = writeAll(to, toName, buffer.get(), static_cast<size_t>(count))) return error;
    writeBehind.Advance(static_cast<size_t>(count));
  }
}

MaybeError copyStream(int from, std::string_view fromName, int to, std::string_view toName,
                      WriteBehind writeBehind) {
  KernelCopy kind = chooseKernelCopy(from, to);
  if (kind != KernelCopy::kNone && copyInKernel(kind, from, to, writeBehind)) return std::nullopt;
  return copyThroughBuffer(from, fromName, to, toName, writeBehind);
}

int readPipeMaxSize() {
  UniqueFd file(open("/proc/sys/fs/pipe-max-size", O_RDONLY | O_CLOEXEC));
  char text[32];
  ssize_t count = file.Valid() ? read(file.Get(), text, sizeof text) : -1;
  int size = 0;
  if (count <= 0 || std::from_chars(text, text + count, size).ec != std::errc()) {
    return kDefaultPipeMax;
  }
  return size;
}

// A larger pipe means fewer wake-ups of the reader on the other end; only
// worth its calls when the file would not fit in the pipe as it is.
void growStandardOutputPipeFor(int from) {
  struct stat output {};
  struct stat source {};
  if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode)) return;
  if (fstat(from, &source) != 0 || !S_ISREG(source.st_mode)) return;
  int current = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  if (current < 0 || source.st_size <= current) return;
  // Refused beyond the user's pipe allowance; the copy works either way.
  (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, readPipeMaxSize());
}

}  // namespace

MaybeError CopyStream(int from, std::string_view fromName, int to, std::string_view toName) {
  return copyStream(from, fromName, to, toName, WriteBehind(-1));
}

MaybeError CopyStreamIntoNewFile(int from, std::string_view fromName, int to,
                                 std::string_view toName) {
  return copyStream(from, fromName, to, toName, WriteBehind(to));
}

MaybeError CopyToStandardOutput(int from, std::string_view fromName) {
  growStandardOutputPipeFor(from);
  return CopyStream(from, fromName, STDOUT_FILENO, "/dev/stdout");
}

void WriteStandardOutput(std::string_view text) {
  (void)writeAll(STDOUT_FILENO, "/dev/stdout", text.data(), text.size());
}

void WriteNumberLine(int64_t value, int base) {
  char text[72];
  char* end = std::to_chars(text, text + sizeof text - 1, value, base).ptr;
  *end++ = '\n';
  WriteStandardOutput({text, end});
}

}  // namespace tarnwick::common
