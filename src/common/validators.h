#pragma once

#include <cstdint>
#include <string_view>

#include "common/errors.h"

// The checks of run-wp-cli's values; each yields the message to report.
namespace tarnwick::common {

// A signed decimal integer of at least minimum and, unless maximum is below
// 0, at most maximum.
MaybeError validateIntegerInRange(std::string_view value, int64_t minimum, int64_t maximum);

// A whole number of at least 0, with no upper bound.
MaybeError ValidatePhpErrorReporting(std::string_view value);

// Begins with "/"; nothing else about the path is examined.
MaybeError ValidatePhpReferenceDir(std::string_view value);

}  // namespace tarnwick::common
