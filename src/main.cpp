#include <cstdlib>
#include <span>

#include "common/assertions.h"
#include "common/descriptors.h"
#include "common/environment.h"
#include "common/parameters.h"
#include "common/signals.h"
#include "executors/executors.h"
#include "operations/operationContext.h"

using namespace tarnwick;  // NOLINT(google-build-using-namespace)

int main(int argc, char** argv) {
  common::SanitizeInheritedDescriptors();
  common::CatchFileSizeLimitSignal();

  // 1. Only the service account may start us.
  common::AssertCallerIsSitekeepUser();

  // 2. The command line.
  const common::Parameters parameters = common::ParseParameters(argc, argv);

  // 3. PATH and the whitelisted variables, read before they are gone.
  const common::EnvironmentVariables environment =
      common::ComposeEnvironmentVariables(parameters.PreservedEnvironmentVariables);

  // 4. The context that every operation sees.
  operations::OperationContext context(
      environment, parameters,
      std::span<const char* const>(argv, argc > 0 ? static_cast<size_t>(argc) : 0));

  // 5. Nothing of the caller's environment reaches what follows.
  clearenv();

  // 6. Root's own file, or an account's operation.
  const int status = parameters.RunAsUser.empty()
                         ? executors::ExecutePrivilegedOperation(context)
                         : executors::ExecuteUserOperation(context);

  // 7.
  return status;
}
