#include "executors/userExecutor.h"

#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "common/users.h"
#include "executors/operationTable.h"

namespace tarnwick::executors {

int ExecuteUserOperation(operations::Context& context) {
  auto operation = FindOperation(context.GetParameters().Operation, GetUserOperations());
  if (!operation.Ok()) {
    common::WriteError("OperationNotFound", operation.GetError());
    return common::kExitFailure;
  }

  auto user = common::Impersonate(context.GetUserName(), context.IsCageFs());
  if (!user.Ok()) {
    common::WriteError("FailedToImpersonateIntoUser", user.GetError());
    return common::kExitFailure;
  }

  // Entered with the account's own rights, after the switch.
  const std::string& directory = context.GetWorkingDirectory();
  if (!directory.empty() && chdir(directory.c_str()) != 0) {
    common::WriteError("InvalidWorkingDir", common::SystemError("chdir", directory, errno));
    return common::kExitFailure;
  }

  return operation.Value()->Run(context);
}

}  // namespace tarnwick::executors
