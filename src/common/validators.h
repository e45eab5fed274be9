#pragma once

#include <string_view>

#include "common/errors.h"

// The checks of run-wp-cli's values; each yields the message to report.
namespace tarnwick::common {

// A signed decimal integer of at least 0, with no upper bound.
MaybeError ValidatePhpErrorReporting(std::string_view value);

// Begins with "/"; nothing else about the path is examined.
MaybeError ValidatePhpReferenceDir(std::string_view value);

}  // namespace tarnwick::common
