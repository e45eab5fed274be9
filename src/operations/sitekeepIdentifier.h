#pragma once

#include <cstdint>
#include <string_view>

#include "common/streamCopy.h"

// The identifier file ".sitekeep-identifier" in a user's home directory,
// read and written with whatever identity the process has; both yield the
// exit status.
namespace tarnwick::operations {

// Copies the file's bytes to standard output as they are; growth says
// whether a pipe there may be grown to fit the file.
int ReadSitekeepIdentifier(std::string_view userName, common::PipeGrowth growth);

// Whether writes of one user's file may overlap, or run one at a time, each
// first removing what writers killed before it left behind.
enum class Writers { kConcurrent, kOneAtATime };

// Replaces the file with everything read from input, with permission 0600;
// more than maxSize bytes leave the file as it was.
int WriteSitekeepIdentifier(std::string_view userName, int input,
                            uint64_t maxSize = common::kAnySize,
                            Writers writers = Writers::kConcurrent);

}  // namespace tarnwick::operations
