#pragma once

#include <cstdint>

#include "common/dynamicLibrary.h"
#include "common/errors.h"

// Entry into CloudLinux's LVE and CageFS through liblve.so.0. The routines
// print plain lines, not error lines, and end the process with status 1 on
// the failures that leave the process half-confined.
namespace tarnwick::common {

MaybeError CageFsEnter(int64_t uid);

// The opened library; ends the process if it does not open.
void* lve_dlopen();

// 0, or the process has ended.
int32_t lve_enter(uint32_t uid);

// 0 inside CageFS (and for uid 0), 2 when disabled for the user, -1 on failure.
int32_t cagefs_enter(uint32_t uid);

}  // namespace tarnwick::common
