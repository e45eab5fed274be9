#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/streamCopy.h"

namespace tarnwick::common {

// Same length and the same ids at every position; no sorting.
bool AreEqualGroups(std::span<const gid_t> first, std::span<const gid_t> second);

// "[1001 10]"; "[]" for none.
std::string FormatGroupIds(std::span<const gid_t> groups);

// Lexical cleaning: repeated "/" collapse, "." elements go, an element
// followed by ".." goes with it, ".." at the root stays at the root, and the
// empty path is ".".
std::string CleanPath(std::string_view path);

// The last element once trailing "/" are set aside; "." for the empty path
// and "/" for a path made only of "/".
std::string_view GetBaseName(std::string_view path);

// Everything up to the last "/", cleaned; "." when there is no "/".
std::string GetDirectoryPart(std::string_view path);

// The path without trailing "/", but "/" stays "/".
std::string_view TrimTrailingSlashes(std::string_view path);

// DIRECTORY/NAME without cleaning, for messages that name what was touched.
std::string JoinPath(std::string_view directory, std::string_view name);

// The bytes from the last "." to the end when no "/" follows it; else empty.
std::string_view GetExtension(std::string_view name);

// ".temp.N.BASE" for the nanosecond clock reading N, cut from the front of
// BASE to at most 250 bytes. Ends the process when the cut loses the
// extension.
std::string GetTemporaryFileName(std::string_view baseName);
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

// HOME/.sitekeep-identifier of the user, cleaned. On a failed lookup the
// "FailedToGetUserHomeDirectory" line has been written.
Result<std::string> GetSitekeepIdentifierFilePath(std::string_view userName);

}  // namespace tarnwick::common
