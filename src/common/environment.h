#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tarnwick::common {

// Variable name to value; always holds PATH.
using EnvironmentVariables = std::map<std::string, std::string, std::less<>>;

// The whole-name test "^[A-Za-z_][A-Za-z0-9_]*$".
bool IsPosixEnvVarName(std::string_view name);

// The caller's environment as the process started with it, taken away from
// the process: afterwards the process environment is empty. The entries stay
// readable for the life of the process.
char* const* TakeEnvironment();

// PATH and every well-formed name of the comma-separated list, with the
// value it has in environment (a NULL-terminated "NAME=value" list; the
// first entry of a name counts, as for getenv), empty when unset.
EnvironmentVariables ComposeEnvironmentVariables(std::string_view preserved,
                                                 char* const* environment);

}  // namespace tarnwick::common
