/*
 * Removes the file or directory tree at the path parameter. A missing path is reported through the
 * context; a failed removal is written as one error line and ends with the failure exit status.
 */
#include "common/errors.h"
#include "common/removeAll.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int Remove::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  if (auto error = common::RemoveAll(path)) {
    common::WriteError("FailedToRemoveFileOrDirectory", *error);
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user
