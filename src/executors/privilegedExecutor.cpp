/*
 * Runs one operation from the root table, after narrowing the process's groups to group 0 alone.
 */
#include "executors/privilegedExecutor.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.h"
#include "executors/operationTable.h"

namespace tarnwick::executors {

int ExecutePrivilegedOperation(operations::Context& context) {
  auto operation = FindOperation(context.GetParameters().Operation, GetPrivilegedOperations());
  if (!operation.Ok()) {
    common::WriteError("OperationNotFound", operation.GetError());
    return common::kExitFailure;
  }

  // setgroups first drops every supplementary group the process started with, and setgid then sets
  // group 0. If either call fails, the operation never runs.
  const gid_t rootGroup = 0;
  if (setgroups(1, &rootGroup) != 0) {
    common::WriteError("UnableToSetGroups", common::SystemError(errno));
    return common::kExitFailure;
  }
  if (setgid(rootGroup) != 0) {
    common::WriteError("UnableToSetGID", common::SystemError(errno));
    return common::kExitFailure;
  }

  return operation.Value()->Run(context);
}

}  // namespace tarnwick::executors
