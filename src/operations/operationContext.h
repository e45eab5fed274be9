/*
 * Holds the concrete context that main builds once and hands to one executor. It refers to the
 * parsed parameters and the composed environment without copying them, so both must outlive it, as
 * main's locals do. Reported errors collect in a map keyed by code until Exit writes them out and
 * returns the status.
 */
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/parameters.h"
#include "operations/context.h"

namespace tarnwick::operations {

class OperationContext final : public Context {
 public:
  OperationContext(const common::EnvironmentVariables& environment,
                   const common::Parameters& parameters,
                   std::span<const char* const> arguments)
      : EnvironmentVariables(environment), Parameters(parameters), arguments_(arguments) {}

  int Exit() override;
  std::vector<std::string> GetAllEnvironment() const override;
  const common::Parameters& GetParameters() const override { return Parameters; }
  const std::string& GetUserName() const override { return Parameters.RunAsUser; }
  const std::string& GetWorkingDirectory() const override { return Parameters.WorkingDirectory; }
  bool HasErrors() const override { return !Errors.empty(); }
  bool IsCageFs() const override { return Parameters.IsCageFs; }
  void ReportError(std::string_view code, std::string message) override;
  std::span<const char* const> GetArguments() const override { return arguments_; }

  const common::EnvironmentVariables& EnvironmentVariables;
  const common::Parameters& Parameters;
  // std::less<> lets find take a string_view without building a string first.
  std::map<std::string, std::vector<std::string>, std::less<>> Errors;
  // Starts at 0 and becomes the failure status on the first reported error.
  int64_t ExitCode = 0;

 private:
  std::span<const char* const> arguments_;
};

}  // namespace tarnwick::operations
