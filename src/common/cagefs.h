#pragma once

#include <sys/types.h>

#include "common/errors.h"

// Entry into CloudLinux's LVE and CageFS through liblve.so.0. The routines
// print plain lines, not error lines, and end the process with status 1 on
// the failures that leave the process half-confined.
namespace tarnwick::common {

MaybeError CageFsEnter(uid_t uid);

}  // namespace tarnwick::common
