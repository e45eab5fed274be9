/*
 * Prints the size of -path in decimal on a line of its own, taken from a status call.
 */
#include "common/fileSystem.h"
#include "common/streamCopy.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int FileSize::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  auto status = common::GetStatus(path);
  if (!status.Ok()) {
    return WriteFileError(status.GetError(), "UnableToGetFileSizeFileNotFound",
                          "FailedToStatFileSize");
  }
  // st_size is written in base 10, so a file of 1536 bytes prints as 1536.
  common::WriteNumberLine(status.Value().st_size, 10);
  return context.Exit();
}

}  // namespace tarnwick::operations::user
