#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::common {

// The parsed command line: filled once by ParseParameters, then only read.
struct Parameters {
  std::string Operation;
  std::string PreservedEnvironmentVariables;
  std::string RunAsUser;
  std::string WorkingDirectory;
  bool IsCageFs = false;
  std::string PhpErrorReporting = "341";
  int64_t PhpMaxExecutionTime = 60;
  std::string EaReferenceDir;
  std::string Path;
  int64_t Mode = 0;

  bool operator==(const Parameters&) const = default;
};

// Parses every argument after argv[0]. Ends the process itself on a malformed
// command line (status 2) or a request for help (status 0).
Parameters ParseParameters(int argc, char** argv);

}  // namespace tarnwick::common
