#include "common/streamCopy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "common/fd.h"

namespace tarnwick::common {
namespace {

constexpr size_t kBufferSize = size_t{256} * 1024;
// The most that one sendfile or splice call moves.
constexpr size_t kKernelChunk = 0x7ffff000;
constexpr int kDefaultPipeMax = 1024 * 1024;
constexpr size_t kWriteBehindStep = size_t{8} * 1024 * 1024;

// What has been copied so far: bounds the copy and, into a new file,
// starts writing out the copied bytes every few megabytes, so that the disk
// works while the copy goes on and the flush at the end finds little left
// to do. Write-behind is inactive for a descriptor below 0.
class Progress {
 public:
  Progress(int writeBehindFd, uint64_t maxSize) : fd_(writeBehindFd), maxSize_(maxSize) {}

  // What the next call may move: up to one byte beyond the bound, so that a
  // longer input shows without reading it to its end.
  size_t Allowance(size_t chunk) const {
    return maxSize_ - copied_ < chunk ? static_cast<size_t>(maxSize_ - copied_) + 1 : chunk;
  }
  bool Exceeded() const { return copied_ > maxSize_; }

  void Advance(size_t bytes) {
    copied_ += bytes;
    if (fd_ < 0 || copied_ - started_ < kWriteBehindStep) return;
    // Only a request to start; a refusal leaves everything to the flush.
    (void)sync_file_range(fd_, static_cast<off_t>(started_),
                          static_cast<off_t>(copied_ - started_), SYNC_FILE_RANGE_WRITE);
    started_ = copied_;
  }

 private:
  int fd_;
  uint64_t maxSize_;
  uint64_t copied_ = 0;
  uint64_t started_ = 0;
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

// True at the end of `from` or beyond the bound. False when the kernel cannot serve this pair or
// a call fails: the plain loop then takes over from where the copy stands
// and, should the failure repeat, tells which side it was on.
bool copyInKernel(KernelCopy kind, int from, int to, Progress& progress) {
  for (;;) {
    const size_t chunk = progress.Allowance(kKernelChunk);
    ssize_t moved = kind == KernelCopy::kSplice
                        ? splice(from, nullptr, to, nullptr, chunk, SPLICE_F_MOVE)
                        : sendfile(to, from, nullptr, chunk);
    if (moved > 0) {
      progress.Advance(static_cast<size_t>(moved));
      if (progress.Exceeded()) return true;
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
                             std::string_view toName, Progress& progress) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  while (!progress.Exceeded()) {
    ssize_t count = read(from, buffer.get(), progress.Allowance(kBufferSize));
    if (count == 0) return std::nullopt;
    if (count < 0) {
      if (errno == EINTR) continue;
      return SystemError("read", fromName, errno);
    }
    if (auto error = writeAll(to, toName, buffer.get(), static_cast<size_t>(count))) return error;
    progress.Advance(static_cast<size_t>(count));
  }
  return std::nullopt;
}

MaybeError copyStream(int from, std::string_view fromName, int to, std::string_view toName,
                      Progress progress) {
  KernelCopy kind = chooseKernelCopy(from, to);
  if (kind == KernelCopy::kNone || !copyInKernel(kind, from, to, progress)) {
    if (auto error = copyThroughBuffer(from, fromName, to, toName, progress)) return error;
  }
  if (progress.Exceeded()) return SystemError("write", toName, EFBIG);
  return std::nullopt;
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
void growStandardOutputPipeFor(off_t size) {
  struct stat output {};
  if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode)) return;
  int current = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  if (current < 0 || size <= current) return;
  // Refused beyond the user's pipe allowance; the copy works either way.
  (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, readPipeMaxSize());
}

}  // namespace

MaybeError CopyStream(int from, std::string_view fromName, int to, std::string_view toName) {
  return copyStream(from, fromName, to, toName, Progress(-1, kAnySize));
}

MaybeError CopyStreamIntoNewFile(int from, std::string_view fromName, int to,
                                 std::string_view toName, uint64_t maxSize) {
  return copyStream(from, fromName, to, toName, Progress(to, maxSize));
}

MaybeError CopyToStandardOutput(int from, std::string_view fromName, PipeGrowth growth) {
  struct stat source {};
  if (fstat(from, &source) != 0) return SystemError("fstat", fromName, errno);
  if (S_ISDIR(source.st_mode)) {
    return CopyStream(from, fromName, STDOUT_FILENO, "/dev/stdout");
  }
  if (!S_ISREG(source.st_mode)) {
    std::string message = "read ";
    message.append(fromName).append(": not a regular file");
    return Error(std::move(message), EINVAL);
  }
  // Opened without waiting; a regular file is read the usual way.
  const int flags = fcntl(from, F_GETFL);
  if (flags < 0 || ((flags & O_NONBLOCK) != 0 && fcntl(from, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    return SystemError("fcntl", fromName, errno);
  }
  if (growth == PipeGrowth::kToFit) growStandardOutputPipeFor(source.st_size);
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
