#include "common/parameters.h"

// Placeholder until the command-line parser lands: takes -flag value pairs.
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tarnwick::common {

Parameters ParseParameters(int argc, char** argv) {
  Parameters parameters;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view name = argv[i];
    std::string value = argv[i + 1];
    if (name == "-operation") parameters.Operation = value;
    if (name == "-user") parameters.RunAsUser = value;
    if (name == "-path") parameters.Path = value;
    if (name == "-work-dir") parameters.WorkingDirectory = value;
    if (name == "-mode") parameters.Mode = std::strtoll(value.c_str(), nullptr, 0);
  }
  return parameters;
}

}  // namespace tarnwick::common
