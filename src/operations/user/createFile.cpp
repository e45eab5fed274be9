/*
 * Writes all of standard input to -path through a temporary file with permission 0644, after
 * checking that -path was given.
 */
#include <unistd.h>

#include "common/errors.h"
#include "common/temporaryFile.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int CreateFile::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  // With no -path, nothing is read from standard input.
  if (context.HasErrors()) return context.Exit();

  // The writer has written its own error line.
  if (common::WriteFileUsingTemporary(path, STDIN_FILENO, 0644)) return common::kExitFailure;
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user
