#include "common/errors.h"
#include "common/fileSystem.h"
#include "common/streamCopy.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int IsExist::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  // Decided by opening, not by a status call: a path that cannot be read is
  // an error, not a 0.
  auto file = common::OpenForReading(path);
  if (!file.Ok() && !common::IsNotFound(file.GetError())) {
    common::WriteError("FailedToCheckFileOrDirectoryExistence", file.GetError());
    return common::kExitFailure;
  }
  common::WriteStandardOutput(file.Ok() ? "1\n" : "0\n");
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user
