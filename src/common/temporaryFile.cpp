#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <string>

#include "common/assertions.h"
#include "common/fd.h"
#include "common/fileSystem.h"
#include "common/helpers.h"
#include "common/streamCopy.h"

namespace tarnwick::common {
namespace {

constexpr size_t kTemporaryNameMax = 250;

int64_t readClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::string composeTemporaryName(std::string_view number, std::string_view base) {
  std::string name;
  name.reserve(number.size() + base.size() + 7);
  name.append(".temp.").append(number).append(".").append(base);
  return name;
}

std::string describeReader(int fd) {
  return fd == STDIN_FILENO ? "/dev/stdin" : "/dev/fd/" + std::to_string(fd);
}

// The directory that holds the target's name, as the target path reaches it.
std::string getTargetDirectory(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Removes the temporary on every way out until it has been renamed into
// place, or until it holds the only copy of the new content.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!keep_ && unlink(path_.c_str()) != 0) rmdir(path_.c_str());
  }

  const std::string& Path() const { return path_; }
  int Fd() const { return fd_.Get(); }
  void Close() { fd_.Reset(); }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  UniqueFd fd_;
  bool keep_ = false;
};

Error renameError(const std::string& from, std::string_view to, int errnum) {
  std::string message = "rename ";
  message.append(from).append(" ").append(to).append(": ").append(ErrnoText(errnum));
  return Error(std::move(message), errnum);
}

MaybeError fail(std::string_view code, Error error) {
  WriteFatalError(code, error);
  return error;
}

}  // namespace

std::string GetTemporaryFileName(std::string_view baseName) {
  return GetTemporaryFileName(baseName, readClockNanoseconds());
}

std::string GetTemporaryFileName(std::string_view baseName, int64_t nanoseconds) {
  char digits[24];
  const auto converted = std::to_chars(std::begin(digits), std::end(digits), nanoseconds);
  const std::string_view number(digits, static_cast<size_t>(converted.ptr - digits));
  std::string name = composeTemporaryName(number, baseName);
  if (name.size() <= kTemporaryNameMax) return name;
  // The cut counts bytes, so it may split a multi-byte character.
  name = composeTemporaryName(number, baseName.substr(name.size() - kTemporaryNameMax));
  if (!GetExtension(baseName).empty()) AssertFileExtensionsSame(baseName, name);
  return name;
}

MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission) {
  return WriteFileUsingTemporary(path, readerFd, permission, readClockNanoseconds());
}

MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission,
                                   int64_t nanoseconds) {
  // Split as it stands, "a/b/" would put the temporary inside the directory
  // that the replacement then removes.
  if (path.ends_with('/')) {
    return fail("FailedToCreateTemporaryFile", SystemError("open", path, EISDIR));
  }
  const std::string target(path);
  const std::string name = GetTemporaryFileName(GetBaseName(path), nanoseconds);
  std::string temporaryPath = CleanPath(JoinPath(GetDirectoryPart(path), name));

  // Exclusive, so that nothing planted at the name is written into or followed.
  UniqueFd fd(open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permission));
  if (!fd.Valid()) {
    return fail("FailedToCreateTemporaryFile", SystemError("open", temporaryPath, errno));
  }
  TemporaryFile temporary(std::move(temporaryPath), std::move(fd));

  if (auto error = CopyStreamIntoNewFile(readerFd, describeReader(readerFd), temporary.Fd(),
                                         temporary.Path())) {
    return fail("FailedToWriteIntoTemporaryFile", *error);
  }
  if (fsync(temporary.Fd()) != 0) {
    return fail("FailedToSyncContentOfTemporaryFileToDisk",
                SystemError("fsync", temporary.Path(), errno));
  }
  temporary.Close();

  // Opened before anything is replaced: if the rename cannot be made
  // durable, the target stays as it was.
  const std::string directoryPath = getTargetDirectory(path);
  UniqueFd directory(open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.Valid()) {
    return fail("FailedToSyncContentOfTemporaryFileToDisk",
                SystemError("open", directoryPath, errno));
  }

  // rename alone replaces a file, a link or anything else atomically; only a
  // directory must be removed first.
  struct stat status {};
  if (lstat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    if (auto error = RemoveAll(target)) return fail("FailedToRemoveOriginalFile", *error);
    // From here on the temporary may hold the only copy of the content.
    temporary.Keep();
  }
  if (rename(temporary.Path().c_str(), target.c_str()) != 0) {
    return fail("FailedToMoveTemporaryFileIntoTargetPath",
                renameError(temporary.Path(), target, errno));
  }
  temporary.Keep();  // its name is the target's now

  if (fsync(directory.Get()) != 0) {
    return fail("FailedToSyncContentOfTemporaryFileToDisk",
                SystemError("fsync", directoryPath, errno));
  }
  return std::nullopt;
}

}  // namespace tarnwick::common
