/*
 * Copies every argument after the first exact "--" in the whole vector into strings, and fails
 * when the separator is absent or is the last element.
 */
#include "common/bypassedArguments.h"

#include <algorithm>
#include <string_view>

namespace tarnwick::common {

Result<std::vector<std::string>> GetBypassedArguments(std::span<const char* const> arguments) {
  auto separator = std::find_if(arguments.begin(), arguments.end(),
                                [](const char* argument) { return std::string_view(argument) == "--"; });
  if (separator == arguments.end()) {
    return Error("arguments must be provided after the '--' separator");
  }
  // A trailing "--" gets the longer message, while a single empty string after it still counts as
  // an argument.
  if (separator + 1 == arguments.end()) {
    return Error("arguments must be provided after the '--' separator, empty arguments are not allowed");
  }
  return std::vector<std::string>(separator + 1, arguments.end());
}

}  // namespace tarnwick::common
