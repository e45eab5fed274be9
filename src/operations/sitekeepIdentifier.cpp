/*
 * Reads or replaces a user's identifier file, resolving its path from the user name first. The
 * root operations call these functions with their own limits. Writes made with kOneAtATime hold a
 * writer lock across the whole replacement.
 */
#include "operations/sitekeepIdentifier.h"

#include <utility>

#include "common/errors.h"
#include "common/sitekeepIdentifierPath.h"
#include "common/temporaryFile.h"
#include "common/writerLock.h"
#include "operations/reporting.h"

namespace tarnwick::operations {

int ReadSitekeepIdentifier(std::string_view userName, common::PipeGrowth growth) {
  auto path = common::GetSitekeepIdentifierFilePath(userName);
  if (!path.Ok()) {
    common::WriteError("FailedToReadSitekeepIdentifier", path.GetError());
    return common::kExitFailure;
  }
  // The caller's growth choice is passed on unchanged.
  return CopyFileToStandardOutput(path.Value(), growth);
}

int WriteSitekeepIdentifier(std::string_view userName, int input, uint64_t maxSize,
                            Writers writers) {
  auto path = common::GetSitekeepIdentifierFilePath(userName);
  if (!path.Ok()) {
    common::WriteError("FailedToWriteSitekeepIdentifier", path.GetError());
    return common::kExitFailure;
  }
  // Taken before any input is read, and held until the write is over.
  common::UniqueFd lock;
  // With kConcurrent the lock stays empty, and writers may overlap.
  if (writers == Writers::kOneAtATime) {
    auto locked = common::LockWriters(path.Value());
    if (!locked.Ok()) {
      common::WriteError("FailedToWriteSitekeepIdentifier", locked.GetError());
      return common::kExitFailure;
    }
    // Moving the descriptor into lock keeps it open until the function returns, and an open
    // descriptor is what holds the lock over the write.
    lock = std::move(locked.Value());
  }
  // The writer has written its own error line.
  if (common::WriteFileUsingTemporary(path.Value(), input, 0600, maxSize)) {
    return common::kExitFailure;
  }
  return common::kExitSuccess;
}

}  // namespace tarnwick::operations
