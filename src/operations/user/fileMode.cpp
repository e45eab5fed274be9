#include "common/fileSystem.h"
#include "common/streamCopy.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int FileMode::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  auto status = common::GetStatus(path);
  if (!status.Ok()) {
    return WriteFileError(status.GetError(), "UnableToGetFileModeFileNotFound",
                          "FailedToGetFileMode");
  }
  // The nine permission bits only, never the type or the set-id and sticky bits.
  common::WriteNumberLine(status.Value().st_mode & 0777, 8);
  return context.Exit();
}

}  // namespace tarnwick::operations::user
