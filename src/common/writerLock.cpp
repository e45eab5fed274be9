#include "common/writerLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/directoryEntries.h"
#include "common/paths.h"

namespace tarnwick::common {
namespace {

// Under the lock no writer can be using a temporary of path, so every one
// found is a leftover. Other names, and a directory of such a name, which
// no writer makes, stay.
MaybeError removeStaleTemporaries(int directory, const std::string& directoryPath,
                                  std::string_view base) {
  auto buffer = AllocateDirectoryBuffer();
  DirectoryReader reader(directory, {buffer.get(), kDirectoryBufferSize});
  DirectoryEntry entry;
  while (reader.Next(entry)) {
    if (!IsTemporaryNameOf(entry.Name, base)) continue;
    if (unlinkat(directory, entry.Name.data(), 0) != 0 && errno != ENOENT && errno != EISDIR) {
      return SystemError("unlinkat", JoinPath(directoryPath, entry.Name), errno);
    }
  }
  if (reader.Failure() != 0) return SystemError("getdents64", directoryPath, reader.Failure());
  return std::nullopt;
}

}  // namespace

bool IsTemporaryNameOf(std::string_view name, std::string_view base) {
  constexpr std::string_view kPrefix = ".temp.";
  if (!name.starts_with(kPrefix) || !name.ends_with(base)) return false;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(base.size());
  if (name.size() < 2 || !name.ends_with('.')) return false;
  name.remove_suffix(1);
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

Result<UniqueFd> LockWriters(std::string_view path) {
  const std::string directoryPath = GetDirectoryPart(path);
  UniqueFd directory(open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Nor can a temporary be made there: the writer reports that as it does
  // for every target.
  if (!directory.Valid()) return directory;
  // Waits as long as the writer before holds it: the caller, who started
  // both, can end either.
  int locked;
  while ((locked = flock(directory.Get(), LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked != 0) return SystemError("flock", directoryPath, errno);
  if (auto error = removeStaleTemporaries(directory.Get(), directoryPath, GetBaseName(path))) {
    return *error;
  }
  return directory;
}

}  // namespace tarnwick::common
