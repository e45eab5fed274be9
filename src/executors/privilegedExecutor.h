#pragma once

#include "operations/context.h"

namespace tarnwick::executors {

// Runs one of the root operations with group 0; yields the exit status.
int ExecutePrivilegedOperation(operations::Context& context);

}  // namespace tarnwick::executors
