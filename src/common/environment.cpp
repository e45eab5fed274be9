#include "common/environment.h"

#include <cstdlib>

namespace tarnwick::common {
namespace {

bool isLetterOrUnderscore(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string currentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

bool posixEnvVarName(std::string_view name) {
  if (name.empty() || !isLetterOrUnderscore(name.front())) return false;
  for (char c : name.substr(1)) {
    if (!isLetterOrUnderscore(c) && !isDigit(c)) return false;
  }
  return true;
}

EnvironmentVariables ComposeEnvironmentVariables(std::string_view preserved) {
  EnvironmentVariables variables;
  variables["PATH"] = currentValue("PATH");
  if (preserved.empty()) return variables;
  while (true) {
    size_t comma = preserved.find(',');
    std::string_view piece = preserved.substr(0, comma);
    if (posixEnvVarName(piece)) {
      std::string name(piece);
      std::string value = currentValue(name);
      variables[std::move(name)] = std::move(value);
    }
    if (comma == std::string_view::npos) break;
    preserved.remove_prefix(comma + 1);
  }
  return variables;
}

}  // namespace tarnwick::common
