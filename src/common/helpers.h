#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// Same length and the same ids at every position; no sorting.
bool AreEqualGroups(std::span<const gid_t> first, std::span<const gid_t> second);

// "[1001 10]"; "[]" for none.
std::string FormatGroupIds(std::span<const gid_t> groups);

// Lexical cleaning: repeated "/" collapse, "." elements go, an element
// followed by ".." goes with it, ".." at the root stays at the root, and the
// empty path is ".".
std::string CleanPath(std::string_view path);

// The bytes from the last "." to the end when no "/" follows it; else empty.
std::string_view GetExtension(std::string_view name);

// ".temp.N.BASE" for the nanosecond clock reading N, cut from the front of
// BASE to at most 250 bytes. Ends the process when the cut loses the
// extension.
std::string GetTemporaryFileName(std::string_view baseName);
std::string GetTemporaryFileName(std::string_view baseName, int64_t nanoseconds);

// Replaces whatever stands at path with everything read from readerFd,
// through a flushed temporary sibling created with permission. On failure
// the error line has been written and the error is returned.
MaybeError WriteFileUsingTemporary(std::string_view path, int readerFd, mode_t permission);

// HOME/.sitekeep-identifier of the user, cleaned. On a failed lookup the
// "FailedToGetUserHomeDirectory" line has been written.
Result<std::string> GetSitekeepIdentifierFilePath(std::string_view userName);

}  // namespace tarnwick::common
