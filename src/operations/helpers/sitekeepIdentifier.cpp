/*
 * Reads or replaces a user's identifier file with whatever identity the process already has. Every
 * failure writes a fatal error line and yields the failure status.
 */
#include "operations/helpers/sitekeepIdentifier.h"

#include "common/errors.h"
#include "common/fileSystem.h"
#include "common/helpers.h"
#include "common/streamCopy.h"
#include "operations/reporting.h"

namespace tarnwick::operations::helpers {

int SitekeepIdentifierRead(std::string_view userName) {
  auto path = common::GetSitekeepIdentifierFilePath(userName);
  if (!path.Ok()) {
    common::WriteFatalError("FailedToReadSitekeepIdentifier", path.GetError());
    return common::kExitFailure;
  }
  // A missing file is reported under its own code, so a caller can tell absence apart from other
  // open failures.
  auto file = common::OpenForReading(path.Value());
  if (!file.Ok()) {
    return WriteFileError(file.GetError(), "UnableToReadFileFileNotFound", "FailedToOpenFile");
  }
  // A directory opens, and fails here at its first read.
  if (auto error = common::CopyToStandardOutput(file.Value().Get(), path.Value())) {
    common::WriteFatalError("FailedToReadFileContent", *error);
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

// input is a descriptor that is read to its end. The file is replaced through a temporary file and
// gets permission 0600.
int SitekeepIdentifierWrite(std::string_view userName, int input) {
  auto path = common::GetSitekeepIdentifierFilePath(userName);
  if (!path.Ok()) {
    common::WriteFatalError("FailedToWriteSitekeepIdentifier", path.GetError());
    return common::kExitFailure;
  }
  // The writer has written its own error line.
  if (common::WriteFileUsingTemporary(path.Value(), input, 0600)) return common::kExitFailure;
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations::helpers
