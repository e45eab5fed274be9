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

// The same into a new file, written from its start, that is flushed to disk
// afterwards: its content is written out while the copy goes on.
MaybeError CopyStreamIntoNewFile(int from, std::string_view fromName, int to,
                                 std::string_view toName);

// Copies the file to standard output, growing a pipe there first when the
// file would not fit in it.
MaybeError CopyToStandardOutput(int from, std::string_view fromName);

// Writes all of text to standard output; a failure is not reported.
void WriteStandardOutput(std::string_view text);

// Writes the number in the base (8 or 10, no prefix) and a newline.
void WriteNumberLine(int64_t value, int base);

}  // namespace tarnwick::common
