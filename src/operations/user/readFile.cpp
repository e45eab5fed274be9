/*
 * Streams the file named by the path parameter to standard output, after checking through the
 * context that a path was given.
 */
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int ReadFile::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();
  return CopyFileToStandardOutput(path, common::PipeGrowth::kToFit);
}

}  // namespace tarnwick::operations::user
