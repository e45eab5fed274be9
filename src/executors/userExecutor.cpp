#include <unistd.h>

#include <array>
#include <cerrno>

#include "common/errors.h"
#include "common/users.h"
#include "executors/executors.h"
#include "executors/helpers.h"
#include "operations/user/operations.h"

namespace tarnwick::executors {
namespace {

using namespace operations::user;  // NOLINT(google-build-using-namespace)

constinit const Chmod kChmod;
constinit const CreateDirectory kCreateDirectory;
constinit const CreateFile kCreateFile;
constinit const FileMode kFileMode;
constinit const IsExist kIsExist;
constinit const List kList;
constinit const ReadFile kReadFile;
constinit const Remove kRemove;
constinit const RunWpCli kRunWpCli;
constinit const Touch kTouch;
constinit const FileSize kFileSize;
constinit const SitekeepIdentifierRead kSitekeepIdentifierRead;
constinit const SitekeepIdentifierWrite kSitekeepIdentifierWrite;

constexpr std::array<const operations::Operation*, 13> kUserOperations = {
    &kChmod,    &kCreateDirectory, &kCreateFile, &kFileMode,
    &kIsExist,  &kList,            &kReadFile,   &kRemove,
    &kRunWpCli, &kTouch,           &kFileSize,   &kSitekeepIdentifierRead,
    &kSitekeepIdentifierWrite,
};

}  // namespace

int ExecuteUserOperation(operations::Context& context) {
  auto operation = findOperation(context.GetParameters().Operation, kUserOperations);
  if (!operation.Ok()) {
    common::WriteFatalError("OperationNotFound", operation.GetError());
    return common::kExitFailure;
  }

  auto user = common::Impersonate(context.GetUserName(), context.IsCageFs());
  if (!user.Ok()) {
    common::WriteFatalError("FailedToImpersonateIntoUser", user.GetError());
    return common::kExitFailure;
  }

  // Entered with the account's own rights, after the switch.
  const std::string& directory = context.GetWorkingDirectory();
  if (!directory.empty() && chdir(directory.c_str()) != 0) {
    common::WriteFatalError("InvalidWorkingDir", common::SystemError("chdir", directory, errno));
    return common::kExitFailure;
  }

  return operation.Value()->Run(context);
}

}  // namespace tarnwick::executors
