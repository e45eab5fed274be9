/*
 * Builds a variable map from a given environment array. ComposeEnvironmentVariables always sets
 * PATH, then splits the comma list and looks up each piece that passes IsPosixEnvVarName with a
 * linear scan in valueIn. TakeEnvironment detaches the process's own array, which can then serve
 * as that input.
 */
#include "common/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace tarnwick::common {
namespace {

bool isLetterOrUnderscore(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string valueIn(char* const* environment, std::string_view name) {
  for (; environment != nullptr && *environment != nullptr; ++environment) {
    std::string_view entry = *environment;
    // The size test keeps entry[name.size()] in range, and the '=' test stops "PATH" from matching
    // "PATHX=...". The first match returns, as with getenv.
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name)) {
      return std::string(entry.substr(name.size() + 1));
    }
  }
  // Both an unset name and a null array give an empty value.
  return std::string();
}

}  // namespace

bool IsPosixEnvVarName(std::string_view name) {
  if (name.empty() || !isLetterOrUnderscore(name.front())) return false;
  for (char c : name.substr(1)) {
    if (!isLetterOrUnderscore(c) && !isDigit(c)) return false;
  }
  return true;
}

char* const* TakeEnvironment() {
  // The array the process started with lies on the initial stack; clearenv()
  // frees only one that setenv() made, and nothing has called setenv().
  char* const* taken = environ;
  clearenv();
  return taken;
}

EnvironmentVariables ComposeEnvironmentVariables(std::string_view preserved,
                                                 char* const* environment) {
  EnvironmentVariables variables;
  variables["PATH"] = valueIn(environment, "PATH");
  if (preserved.empty()) return variables;
  while (true) {
    size_t comma = preserved.find(',');
    std::string_view piece = preserved.substr(0, comma);
    if (IsPosixEnvVarName(piece)) {
      // A repeated name, or PATH named in the list, is looked up again and yields the same value.
      variables[std::string(piece)] = valueIn(environment, piece);
    }
    if (comma == std::string_view::npos) break;
    // With "X," the final piece is empty and fails the name test.
    preserved.remove_prefix(comma + 1);
  }
  return variables;
}

}  // namespace tarnwick::common
