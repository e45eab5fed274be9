#pragma once

#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/streamCopy.h"
#include "operations/context.h"

namespace tarnwick::operations {

// Reports -FLAG of the operation as missing with "ParameterRequired" unless
// present; the operation then finishes through Exit.
void RequireParameter(Context& context, bool present, std::string_view flag,
                      std::string_view operation);

// Writes the error line of a failed call under notFoundCode when it failed
// as not found and under otherCode otherwise; yields 42.
int WriteFileError(const common::Error& error, std::string_view notFoundCode,
                   std::string_view otherCode);

// Streams the regular file at path to standard output; a failure is
// reported with "UnableToReadFileFileNotFound", "FailedToOpenFile" or
// "FailedToReadFileContent". Yields the exit status.
int CopyFileToStandardOutput(const std::string& path, common::PipeGrowth growth);

}  // namespace tarnwick::operations
