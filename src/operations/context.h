#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/parameters.h"

namespace tarnwick::operations {

// Everything an operation may reach: the parameters, the captured
// environment, and the collection of parameter errors.
class Context {
 public:
  // Writes every collected error line and yields the status (0 or 42).
  virtual int Exit() = 0;
  // "NAME=value" for each captured variable.
  virtual std::vector<std::string> GetAllEnvironment() const = 0;
  virtual const common::Parameters& GetParameters() const = 0;
  virtual const std::string& GetUserName() const = 0;
  virtual const std::string& GetWorkingDirectory() const = 0;
  virtual bool HasErrors() const = 0;
  virtual bool IsCageFs() const = 0;
  virtual void ReportError(std::string_view code, std::string message) = 0;
  // The process's argument vector as the system handed it over.
  virtual std::span<const char* const> GetArguments() const = 0;

 protected:
  Context() = default;
  ~Context() = default;
};

}  // namespace tarnwick::operations
