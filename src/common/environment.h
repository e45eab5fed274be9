#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tarnwick::common {

// Variable name to value; always holds PATH.
using EnvironmentVariables = std::map<std::string, std::string, std::less<>>;

// The whole-name test "^[A-Za-z_][A-Za-z0-9_]*$".
bool posixEnvVarName(std::string_view name);

// PATH and every well-formed name of the comma-separated list, with the
// value it has now (empty when unset).
EnvironmentVariables ComposeEnvironmentVariables(std::string_view preserved);

}  // namespace tarnwick::common
