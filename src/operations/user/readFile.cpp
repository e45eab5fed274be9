#include "common/errors.h"
#include "common/fileSystem.h"
#include "common/streamCopy.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int ReadFile::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  auto file = common::OpenForReading(path);
  if (!file.Ok()) {
    return WriteFileError(file.GetError(), "UnableToReadFileFileNotFound", "FailedToOpenFile");
  }
  // Streamed: the content is never held whole.
  if (auto error = common::CopyToStandardOutput(file.Value().Get(), path)) {
    common::WriteFatalError("FailedToReadFileContent", *error);
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::user
