#include <span>

#include "common/assertions.h"
#include "common/descriptors.h"
#include "common/environment.h"
#include "common/parameters.h"
#include "common/signals.h"
#include "executors/privilegedExecutor.h"
#include "executors/userExecutor.h"
#include "operations/operationContext.h"

using namespace tarnwick;  // NOLINT(google-build-using-namespace)

int main(int argc, char** argv) {
  common::SanitizeInheritedDescriptors();
  common::CatchFileSizeLimitSignal();

  // 5, done first: the process environment is emptied before the first
  // user-database lookup, so that no NSS module running as root sees the
  // caller's variables. Step 3 reads them from what is taken here.
  char* const* const callerEnvironment = common::TakeEnvironment();

  // 1. Only the service account may start us.
  common::AssertCallerIsSitekeepUser();

  // 2. The command line.
  const common::Parameters parameters = common::ParseParameters(argc, argv);

  // 3. PATH and the whitelisted variables.
  const common::EnvironmentVariables environment = common::ComposeEnvironmentVariables(
      parameters.PreservedEnvironmentVariables, callerEnvironment);

  // 4. The context that every operation sees.
  operations::OperationContext context(
      environment, parameters,
      std::span<const char* const>(argv, argc > 0 ? static_cast<size_t>(argc) : 0));

  // 6. Root's own file, or an account's operation.
  const int status = parameters.RunAsUser.empty()
                         ? executors::ExecutePrivilegedOperation(context)
                         : executors::ExecuteUserOperation(context);

  // 7. The process ends with the executor's status.
  return status;
}
