#include "common/fileSystem.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/paths.h"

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

namespace {

// The walk that finds where the creation fails: up from path to the first
// element that stands (not a directory there is the failure), then down,
// creating each missing one.
MaybeError makeDirectoriesStepwise(const std::string& path, mode_t permission) {
  std::vector<size_t> missing;  // lengths of the prefixes to create, deepest first
  std::string element = path;
  for (;;) {
    struct stat status {};
    if (stat(element.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) break;
      return SystemError("mkdir", element, ENOTDIR);
    }
    missing.push_back(element.size());
    const size_t slash = TrimTrailingSlashes(element).rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    element.resize(slash);
  }
  for (auto length = missing.rbegin(); length != missing.rend(); ++length) {
    element.assign(path, 0, *length);
    if (mkdir(element.c_str(), permission) == 0) continue;
    const int error = errno;
    // Someone else made it meanwhile; a link to a directory does not count.
    struct stat status {};
    if (lstat(element.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
    return SystemError("mkdir", element, error);
  }
  return std::nullopt;
}

}  // namespace

MaybeError MakeDirectoryAll(std::string_view path, mode_t permission) {
  const std::string target(path);
  // Mostly the parents exist, and one call does it.
  if (mkdir(target.c_str(), permission) == 0) return std::nullopt;
  return makeDirectoriesStepwise(target, permission);
}

}  // namespace tarnwick::common
