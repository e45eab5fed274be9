#pragma once

#include <string>
#include <string_view>

// The usage listing byte for byte, kept once on purpose: the parser's unit
// tests and the black-box tests of the binary both pin it against this copy.
namespace tarnwick {

inline constexpr std::string_view kUsageEntries =
    "  -cagefs\n"
    "    \tEnter into CageFs\n"
    "  -ea-reference-dir string\n"
    "    \tDocroot passed to /usr/local/bin/php as --ea-reference-dir for PHP version "
    "resolution\n"
    "  -mode int\n"
    "    \tFile or directory mode in format 0755\n"
    "  -operation string\n"
    "    \tOne of: chmod, create-directory, create-file, file-mode, file-size, is-exist, list, "
    "read-file, remove, run-wp-cli, touch\n"
    "  -path string\n"
    "    \tPath to file or directory\n"
    "  -php-error-reporting string\n"
    "    \tPHP error_reporting value (default \"341\")\n"
    "  -php-max-execution-time int\n"
    "    \tPHP max_execution_time value (default 60)\n"
    "  -preserve-environment string\n"
    "    \tSpecified ENV variables will be preserved for child processes. Provide comma "
    "separated ENV names. The PATH is always preserved\n"
    "  -user string\n"
    "    \tUser login\n"
    "  -work-dir string\n"
    "    \tWorking directory\n";

// The whole listing as the program named programName prints it.
inline std::string UsageFor(std::string_view programName) {
  std::string listing = "Usage of ";
  listing.append(programName).append(":\n").append(kUsageEntries);
  return listing;
}

}  // namespace tarnwick
