/*
 * Turns argv into Parameters through ParseCommandLine, printing its diagnostics and exiting with
 * its status on anything but a successful parse.
 */
#include "common/parameters.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "common/commandLine.h"
#include "common/errors.h"

namespace tarnwick::common {

Parameters ParseParameters(int argc, char** argv) {
  // argc may be 0: no program name and nothing to parse.
  const std::span<const char* const> all(argv, argc > 0 ? static_cast<size_t>(argc) : 0);
  const std::string_view programName = all.empty() ? std::string_view() : all.front();
  // argv[0] serves only as the program name; the parser sees the rest.
  ParseOutcome outcome = ParseCommandLine(all.empty() ? all : all.subspan(1), programName);
  if (outcome.Kind != ParseKind::Parsed) {
    WritePlain(outcome.Diagnostics);
    // Exiting here means a caller only ever receives a fully parsed result.
    std::exit(outcome.Status);
  }
  return std::move(outcome.Values);
}

}  // namespace tarnwick::common
