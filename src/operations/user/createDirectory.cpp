/*
 * Creates the directory at -path through MakeDirectoryAll. Its permission depends on whether -mode
 * is given.
 */
#include <optional>

#include "common/errors.h"
#include "common/fileSystem.h"
#include "common/modeWord.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int CreateDirectory::Run(Context& context) const {
  const common::Parameters& parameters = context.GetParameters();
  RequireParameter(context, !parameters.Path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  // Without -mode the inherited umask shapes 0755; with it the mode is exact.
  mode_t permission = 0755;
  // This stays empty unless -mode was given, so by default the inherited umask is left untouched.
  std::optional<common::UmaskGuard> umask;
  // Emplacing 0 clears the umask so that the given bits land exactly. Without -mode, the inherited
  // umask still applies to 0755: a umask of 022 leaves it at 0755, and a umask of 077 makes it
  // 0700.
  if (parameters.Mode != 0) {
    umask.emplace(0);
    permission = common::ToModeWord(parameters.Mode);
  }
  if (auto error = common::MakeDirectoryAll(parameters.Path, permission)) {
    common::WriteError("FailedToCreateDirectory", *error);
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user
