#include "common/temporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>

#include "common/accountProcess.h"
#include "common/assertions.h"
#include "common/fd.h"
#include "common/paths.h"
#include "common/removeAll.h"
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

// The temporary: unnamed while it is filled where the file system allows
// it, so that a process killed meanwhile leaves nothing behind, and named
// only for the rename. Once named, the name is removed on every way out
// until the rename has been made, or until it holds the only copy of the
// new content.
class TemporaryFile {
 public:
  TemporaryFile(int directory, std::string name, std::string path, mode_t permission)
      : directory_(directory), name_(std::move(name)), path_(std::move(path)),
        permission_(permission) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (named_ && !keep_ && unlinkat(directory_, name_.c_str(), 0) != 0) {
      unlinkat(directory_, name_.c_str(), AT_REMOVEDIR);
    }
  }

  // Unnamed, or named at once where the file system has no unnamed files.
  MaybeError Create() {
    // Read and write: should no link be possible, the content is read back.
    fd_.Reset(openat(directory_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, permission_));
    if (fd_.Valid()) return std::nullopt;
    return CreateNamed();
  }

  MaybeError CreateNamed() {
    // Exclusive, so that nothing planted at the name is written into or followed.
    fd_.Reset(openat(directory_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     permission_));
    if (!fd_.Valid()) return SystemError("open", path_, errno);
    named_ = true;
    return std::nullopt;
  }

  // Links the unnamed file under its name: through /proc, or by the
  // descriptor itself, which older kernels grant only with
  // CAP_DAC_READ_SEARCH. False when neither is possible.
  bool Link() {
    char procPath[32];
    // Always fits: 14 bytes and at most 10 digits.
    (void)std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd_.Get());
    named_ = linkat(AT_FDCWD, procPath, directory_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
             linkat(fd_.Get(), "", directory_, name_.c_str(), AT_EMPTY_PATH) == 0;
    return named_;
  }

  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_.Get(); }
  bool Named() const { return named_; }
  UniqueFd TakeFd() { return std::move(fd_); }
  void Close() { fd_.Reset(); }
  void Keep() { keep_ = true; }

 private:
  int directory_;
  std::string name_;
  std::string path_;  // as messages name it
  mode_t permission_;
  UniqueFd fd_;
  bool named_ = false;
  bool keep_ = false;
};

Error renameError(const std::string& from, std::string_view to, int errnum) {
  std::string message = "rename ";
  message.append(from).append(" ").append(to).append(": ").append(ErrnoText(errnum));
  return Error(std::move(message), errnum);
}

MaybeError fail(std::string_view code, Error error) {
  WriteError(code, error);
  return error;
}

// Copies everything from the reader into the temporary and flushes it.
MaybeError fill(const TemporaryFile& temporary, int from, std::string_view fromName,
                uint64_t maxSize) {
  if (auto error = CopyStreamIntoNewFile(from, fromName, temporary.Fd(), temporary.Path(),
                                         maxSize)) {
    return fail("FailedToWriteIntoTemporaryFile", *error);
  }
  if (fsync(temporary.Fd()) != 0) {
    return fail("FailedToSyncContentOfTemporaryFileToDisk",
                SystemError("fsync", temporary.Path(), errno));
  }
  return std::nullopt;
}

// Where no link can be made (no /proc, an older kernel without the
// capability), the filled content moves into a named temporary.
MaybeError nameByCopy(TemporaryFile& temporary) {
  UniqueFd unnamed = temporary.TakeFd();
  if (lseek(unnamed.Get(), 0, SEEK_SET) != 0) {
    return fail("FailedToWriteIntoTemporaryFile", SystemError("lseek", temporary.Path(), errno));
  }
  if (auto error = temporary.CreateNamed()) return fail("FailedToCreateTemporaryFile", *error);
  return fill(temporary, unnamed.Get(), temporary.Path(), kAnySize);
}

}  // namespace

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

MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission,
                                   uint64_t maxSize) {
  return WriteFileUsingTemporary(path, readerFd, permission, maxSize, readClockNanoseconds());
}

MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission,
                                   uint64_t maxSize, int64_t nanoseconds) {
  // Split as it stands, "a/b/" would put the temporary inside the directory
  // that the replacement then removes.
  if (path.ends_with('/')) {
    return fail("FailedToCreateTemporaryFile", SystemError("open", path, EISDIR));
  }
  const std::string target(path);
  const std::string base(GetBaseName(path));
  const std::string name = GetTemporaryFileName(base, nanoseconds);
  std::string temporaryPath = CleanPath(JoinPath(GetDirectoryPart(path), name));

  // Everything happens in the directory where the kernel finds the target,
  // also when the text reaches it through "link/..". Opening it fails as
  // creating the temporary in it would, and is reported so.
  const std::string directoryPath = getTargetDirectory(path);
  UniqueFd directory(open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.Valid()) {
    return fail("FailedToCreateTemporaryFile", SystemError("open", temporaryPath, errno));
  }
  TemporaryFile temporary(directory.Get(), name, std::move(temporaryPath), permission);
  if (auto error = temporary.Create()) return fail("FailedToCreateTemporaryFile", *error);
  if (auto error = fill(temporary, readerFd, describeReader(readerFd), maxSize)) return error;

  // Opened before anything is replaced: if the rename cannot be made
  // durable, the target stays as it was. A directory that may be written
  // but not read cannot be opened for the flush; there the replacement goes
  // on without it.
  UniqueFd synced(openat(directory.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!synced.Valid() && errno != EACCES) {
    return fail("FailedToSyncContentOfTemporaryFileToDisk",
                SystemError("open", directoryPath, errno));
  }

  // A caller who has ended the request gets nothing committed: neither
  // the temporary named nor anything replaced.
  if (auto error = AwaitGoAhead()) return fail("FailedToMoveTemporaryFileIntoTargetPath", *error);

  // Named before anything is replaced, so that the new content survives a
  // failure of the rename under that name.
  if (!temporary.Named() && !temporary.Link()) {
    if (auto error = nameByCopy(temporary)) return error;
  }
  temporary.Close();

  // rename alone replaces a file, a link or anything else atomically; only a
  // directory must be removed first. A target that cannot even be looked at
  // goes to the removal too, which reports why.
  struct stat status {};
  const bool found = fstatat(directory.Get(), base.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (found ? S_ISDIR(status.st_mode) : errno != ENOENT) {
    if (auto error = RemoveAll(target)) return fail("FailedToRemoveOriginalFile", *error);
    // From here on the temporary may hold the only copy of the content.
    temporary.Keep();
  }
  if (renameat(directory.Get(), temporary.Name().c_str(), directory.Get(), base.c_str()) != 0) {
    return fail("FailedToMoveTemporaryFileIntoTargetPath",
                renameError(temporary.Path(), target, errno));
  }
  temporary.Keep();  // its name is the target's now

  if (synced.Valid() && fsync(synced.Get()) != 0) {
    return fail("FailedToSyncContentOfTemporaryFileToDisk",
                SystemError("fsync", directoryPath, errno));
  }
  return std::nullopt;
}

}  // namespace tarnwick::common
