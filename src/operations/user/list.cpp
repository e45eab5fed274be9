#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/directoryEntries.h"
#include "common/errors.h"
#include "common/fileSystem.h"
#include "common/paths.h"
#include "common/streamCopy.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {
namespace {

// Every name but "." and "..", each followed by a NUL, in the directory's
// own order. The status of each entry is taken, so a directory that may be
// read but not searched fails as a whole; an entry that vanished since the
// reading is left out.
common::Result<std::string> readNames(int directory, const std::string& path) {
  auto buffer = common::AllocateDirectoryBuffer();
  common::DirectoryReader reader(directory, {buffer.get(), common::kDirectoryBufferSize});
  std::string names;
  common::DirectoryEntry entry;
  struct stat status {};
  while (reader.Next(entry)) {
    if (fstatat(directory, entry.Name.data(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      common::Error error =
          common::SystemError("fstatat", common::JoinPath(path, entry.Name), errno);
      if (common::IsNotFound(error)) continue;
      return error;
    }
    names.append(entry.Name).push_back('\0');
  }
  if (reader.Failure() != 0) return common::SystemError("getdents64", path, reader.Failure());
  return names;
}

}  // namespace

int List::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  auto directory = common::OpenForReading(path);
  if (!directory.Ok()) {
    return WriteFileError(directory.GetError(), "UnableToListDirectoryFileNotFound",
                          "FailedToListDirectoryUnableToOpen");
  }
  // All of it before the first byte goes out: a failed reading writes nothing.
  auto names = readNames(directory.Value().Get(), path);
  if (!names.Ok()) {
    common::WriteError("FailedToListDirectory", names.GetError());
    return common::kExitFailure;
  }
  common::WriteStandardOutput(names.Value());
  return context.Exit();
}

}  // namespace tarnwick::operations::user
