#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/parameters.h"

namespace tarnwick::common {

enum class ParseKind { Parsed, Error, Help };

struct ParseOutcome {
  ParseKind Kind = ParseKind::Parsed;
  Parameters Values;
  // How many arguments the flags took, a closing "--" included; the
  // arguments after them are left in place.
  size_t Consumed = 0;
  // The text for standard error, as it stands: the message and the usage
  // listing, or the listing alone for help. Empty when parsed.
  std::string Diagnostics;
  // The exit status for Error (2) and Help (0).
  int Status = 0;
};

inline constexpr int kExitUsage = 2;

// Reads the flags from the arguments that follow the program name. Pure: it
// writes nothing and never ends the process.
ParseOutcome ParseCommandLine(std::span<const char* const> arguments, std::string_view programName);

// "Usage of PROGRAM:\n", then one entry per flag in byte order of the names.
std::string UsageListing(std::string_view programName);

}  // namespace tarnwick::common
