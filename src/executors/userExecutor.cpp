#include "executors/userExecutor.h"

#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "common/impersonate.h"
#include "executors/operationTable.h"

namespace tarnwick::executors {

int ExecuteUserOperation(operations::Context& context) {
  // The operation first: an unknown name ends the request before the
  // account is looked at.
  auto operation = FindOperation(context.GetParameters().Operation, GetUserOperations());
  if (!operation.Ok()) {
    common::WriteError("OperationNotFound", operation.GetError());
    return common::kExitFailure;
  }

  // The account's process, with the account's ids for good (steps 1 to 7).
  auto user = common::Impersonate(context.GetUserName(), context.IsCageFs());
  if (!user.Ok()) {
    common::WriteError("FailedToImpersonateIntoUser", user.GetError());
    return common::kExitFailure;
  }

  // 8. The working directory, entered with the account's own rights.
  const std::string& directory = context.GetWorkingDirectory();
  if (!directory.empty() && chdir(directory.c_str()) != 0) {
    common::WriteError("InvalidWorkingDir", common::SystemError("chdir", directory, errno));
    return common::kExitFailure;
  }

  return operation.Value()->Run(context);
}

}  // namespace tarnwick::executors
