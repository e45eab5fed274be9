#pragma once

// Descriptor hygiene for a process that starts with root privileges.
namespace tarnwick::common {

// Makes sure 0, 1 and 2 are open (on /dev/null when the caller closed one,
// unless the C library did so already), so that nothing tarnwick opens later
// can land on them, and marks every
// inherited descriptor above 2 close-on-exec, so that none reaches a child.
void SanitizeInheritedDescriptors();

}  // namespace tarnwick::common
