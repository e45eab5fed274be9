#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/streamCopy.h"

// The replace-by-temporary writer.
namespace tarnwick::common {

// ".temp.N.BASE" for the nanosecond clock reading N, cut from the front of
// BASE to at most 250 bytes. Ends the process when the cut loses the
// extension.
std::string GetTemporaryFileName(std::string_view baseName, int64_t nanoseconds);

// Replaces whatever stands at path with everything read from readerFd,
// through a flushed temporary sibling created with permission; more than
// maxSize bytes fail as too large. On failure the error line has been
// written and the error is returned.
MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission,
                                   uint64_t maxSize = kAnySize);
// The same with the clock reading that names the temporary given.
MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission,
                                   uint64_t maxSize, int64_t nanoseconds);

}  // namespace tarnwick::common
