#pragma once

#include "common/errors.h"

// Descriptor hygiene for a process that starts with root privileges.
namespace tarnwick::common {

// Makes sure 0, 1 and 2 are open (on /dev/null when the caller closed one,
// unless the C library did so already), so that nothing tarnwick opens later
// can land on them, and marks every
// inherited descriptor above 2 close-on-exec, so that none reaches a child.
void SanitizeInheritedDescriptors();

// Marks every descriptor above 2 close-on-exec: with close_range where the
// kernel has it (5.11), else by walking /proc/self/fd. Fails only when
// neither works.
MaybeError MarkDescriptorsCloseOnExec();

// Closes every descriptor from first on: with close_range where the kernel
// has it (5.9), else by walking /proc/self/fd.
MaybeError CloseDescriptorsFrom(int first);

}  // namespace tarnwick::common
