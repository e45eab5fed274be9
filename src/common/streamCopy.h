#pragma once

#include <cstdint>
#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// Copies everything from `from` to `to` until the end of `from`, inside the
// kernel where it can (splice when either side is a pipe, sendfile from a
// regular file), else through a 256 KiB buffer. The error names the side
// that failed: "read FROMNAME: ..." or "write TONAME: ...".
MaybeError CopyStream(int from, std::string_view fromName, int to, std::string_view toName);

// No bound on the size of a copy.
inline constexpr uint64_t kAnySize = UINT64_MAX;

// The same into a new file, written from its start, that is flushed to disk
// afterwards: its content is written out while the copy goes on. More than
// maxSize bytes fail as "write TONAME: file too large".
MaybeError CopyStreamIntoNewFile(int from, std::string_view fromName, int to,
                                 std::string_view toName, uint64_t maxSize = kAnySize);

// Whether a pipe on standard output may be grown to fit the file.
enum class PipeGrowth { kNone, kToFit };

// Copies a file opened by OpenForReading to standard output. Only a regular
// file is copied: a FIFO can block for ever and a device can stream without
// end, so anything else fails as "read FROMNAME: not a regular file". A
// directory is read and fails as reading it does.
MaybeError CopyToStandardOutput(int from, std::string_view fromName, PipeGrowth growth);

// Writes all of text to standard output; a failure is not reported.
void WriteStandardOutput(std::string_view text);

// Writes the number in the base (8 or 10, no prefix) and a newline.
void WriteNumberLine(int64_t value, int base);

}  // namespace tarnwick::common
