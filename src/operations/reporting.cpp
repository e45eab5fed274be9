/*
 * Holds reporting steps that the operations share. Missing parameters are collected through the
 * context, and the code of an error line is chosen by whether a call failed as not found. A file
 * can also be streamed to standard output.
 */
#include "operations/reporting.h"

#include "common/fileSystem.h"
#include "common/streamCopy.h"

namespace tarnwick::operations {

void RequireParameter(Context& context, bool present, std::string_view flag,
                      std::string_view operation) {
  // The error is only collected here, not written, so one run reports every missing parameter
  // together when Exit is called.
  if (!present) {
    context.ReportError("ParameterRequired",
                        common::GetErrorMessageParameterRequired(flag, operation));
  }
}

int WriteFileError(const common::Error& error, std::string_view notFoundCode,
                   std::string_view otherCode) {
  common::WriteError(common::IsNotFound(error) ? notFoundCode : otherCode, error);
  return common::kExitFailure;
}

// growth is passed through to the copy, which uses it to decide whether a pipe on standard output
// may be enlarged.
int CopyFileToStandardOutput(const std::string& path, common::PipeGrowth growth) {
  auto file = common::OpenForReading(path);
  if (!file.Ok()) {
    return WriteFileError(file.GetError(), "UnableToReadFileFileNotFound", "FailedToOpenFile");
  }
  // Streamed, never held whole; a directory opens and fails at its first read.
  if (auto error = common::CopyToStandardOutput(file.Value().Get(), path, growth)) {
    common::WriteError("FailedToReadFileContent", *error);
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations
