#pragma once

#include "operations/context.h"

namespace tarnwick::executors {

// Switches the whole process to the run-as account for good, changes into the
// working directory and runs one of the account's operations.
int ExecuteUserOperation(operations::Context& context);

}  // namespace tarnwick::executors
