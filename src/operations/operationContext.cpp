/*
 * Implements the context's collection of errors and its export of the environment.
 */
#include "operations/operationContext.h"

#include "common/errors.h"

namespace tarnwick::operations {

int OperationContext::Exit() {
  // Errors is a map, so the lines come out grouped by code in the byte order of the codes. Within
  // a code, the messages keep the order in which they were reported.
  for (const auto& [code, messages] : Errors) {
    for (const std::string& message : messages) common::WriteError(code, message);
  }
  return static_cast<int>(ExitCode);
}

std::vector<std::string> OperationContext::GetAllEnvironment() const {
  std::vector<std::string> entries;
  entries.reserve(EnvironmentVariables.size());
  for (const auto& [name, value] : EnvironmentVariables) {
    // A name that contains '=' would make an ambiguous NAME=value entry, so it is left out.
    if (name.find('=') != std::string::npos) continue;
    std::string& entry = entries.emplace_back();
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).append("=").append(value);
  }
  return entries;
}

void OperationContext::ReportError(std::string_view code, std::string message) {
  auto found = Errors.find(code);
  if (found == Errors.end()) found = Errors.emplace(std::string(code), std::vector<std::string>()).first;
  found->second.push_back(std::move(message));
  // A single report is enough to make the final status a failure.
  ExitCode = common::kExitFailure;
}

}  // namespace tarnwick::operations
