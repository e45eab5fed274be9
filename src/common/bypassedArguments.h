#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/errors.h"

namespace tarnwick::common {

// Everything after the first "--" of the whole argument vector, argument 0
// included in the scan, whatever the command-line parser made of it. Fails
// when there is no "--" or nothing after it.
Result<std::vector<std::string>> GetBypassedArguments(std::span<const char* const> arguments);

}  // namespace tarnwick::common
