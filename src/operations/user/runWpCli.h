#pragma once

#include <string>
#include <vector>

#include "common/parameters.h"

namespace tarnwick::operations::user {

inline constexpr const char* kPhpWrapper = "/usr/local/bin/php";
inline constexpr const char* kTimeLimiter = "/usr/bin/timeout";
// Seconds that the limiter grants after its SIGTERM before it SIGKILLs.
inline constexpr int kTimeLimitGrace = 5;
inline constexpr const char* kWpCliEntryScript =
    "/usr/local/cpanel/3rdparty/sitekeep/plib/vendor/wp-cli/sitekeep-wp-cli.php";

struct WpCliCommand {
  std::string Program;
  std::vector<std::string> Arguments;  // argument 0 is Program
  int64_t Limit = 0;                   // seconds; 0 without the limiter
};

// The PHP wrapper's command line for validated parameters, wrapped in the
// time limiter when there is a limit; bypassed are the caller's arguments
// after "--".
WpCliCommand ComposeWpCliCommand(const common::Parameters& parameters,
                                 const std::vector<std::string>& bypassed);

}  // namespace tarnwick::operations::user
