#include "common/fileSystem.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "common/helpers.h"

namespace tarnwick::common {

Result<UniqueFd> OpenForReading(const std::string& path) {
  UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.Valid()) return SystemError("open", path, errno);
  return file;
}

Result<struct stat> GetStatus(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return SystemError("stat", path, errno);
  return status;
}

MaybeError MakeDirectoryAll(std::string_view path, mode_t permission) {
  const std::string target(path);
  // Mostly the parents exist, and one call does it.
  if (mkdir(target.c_str(), permission) == 0) return std::nullopt;
  const int error = errno;
  if (error == EEXIST) {
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) return SystemError("mkdir", target, EEXIST);
    if (S_ISDIR(status.st_mode)) return std::nullopt;
    return SystemError("mkdir", target, ENOTDIR);
  }
  if (error != ENOENT) return SystemError("mkdir", target, error);

  std::string_view trimmed = TrimTrailingSlashes(path);
  size_t slash = trimmed.rfind('/');
  if (slash != std::string_view::npos && slash > 0) {
    if (auto parentError = MakeDirectoryAll(trimmed.substr(0, slash), permission)) {
      return parentError;
    }
  }
  if (mkdir(target.c_str(), permission) == 0) return std::nullopt;
  const int lastError = errno;
  // Someone else made it meanwhile; a link to a directory does not count.
  struct stat status {};
  if (lstat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::nullopt;
  return SystemError("mkdir", target, lastError);
}

}  // namespace tarnwick::common
