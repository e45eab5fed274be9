/*
 * Sets the permission of -path to exactly the mode given, once both -path and -mode have been
 * checked.
 */
#include <sys/stat.h>

#include <cerrno>

#include "common/errors.h"
#include "common/modeWord.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int Chmod::Run(Context& context) const {
  const common::Parameters& parameters = context.GetParameters();
  RequireParameter(context, !parameters.Path.empty(), "path", GetName());
  // A mode of 0 counts as absent, so a chmod to 0 can never be requested.
  RequireParameter(context, parameters.Mode != 0, "mode", GetName());
  // Both missing parameters are reported together before the early return.
  if (context.HasErrors()) return context.Exit();

  // Follows a symbolic link; the umask plays no part.
  if (chmod(parameters.Path.c_str(), common::ToModeWord(parameters.Mode)) != 0) {
    // A failure of the not-found kind gets its own code, and every other chmod failure shares a
    // second code.
    return WriteFileError(common::SystemError("chmod", parameters.Path, errno),
                          "UnableToChmodFileNotFound", "FailedToSetFileMode");
  }
  return context.Exit();
}

}  // namespace tarnwick::operations::user
