#include <grp.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/errors.h"
#include "executors/executors.h"
#include "executors/helpers.h"
#include "operations/root/operations.h"

namespace tarnwick::executors {
namespace {

constinit const operations::root::SitekeepIdentifierRead kSitekeepIdentifierRead;
constinit const operations::root::SitekeepIdentifierWrite kSitekeepIdentifierWrite;

constexpr std::array<const operations::Operation*, 2> kPrivilegedOperations = {
    &kSitekeepIdentifierRead,
    &kSitekeepIdentifierWrite,
};

}  // namespace

int ExecutePrivilegedOperation(operations::Context& context) {
  auto operation = findOperation(context.GetParameters().Operation, kPrivilegedOperations);
  if (!operation.Ok()) {
    common::WriteFatalError("OperationNotFound", operation.GetError());
    return common::kExitFailure;
  }

  const gid_t rootGroup = 0;
  if (setgroups(1, &rootGroup) != 0) {
    common::WriteFatalError("UnableToSetGroups", common::SystemError(errno));
    return common::kExitFailure;
  }
  if (setgid(rootGroup) != 0) {
    common::WriteFatalError("UnableToSetGID", common::SystemError(errno));
    return common::kExitFailure;
  }

  return operation.Value()->Run(context);
}

}  // namespace tarnwick::executors
