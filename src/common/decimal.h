#pragma once

#include <cstdint>
#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// A signed decimal integer: an optional "+" or "-", then one or more digits
// and nothing else, within the signed 64-bit range. The error reads
// `parsing "TEXT": invalid syntax` or `parsing "TEXT": value out of range`.
Result<int64_t> ParseDecimalInt64(std::string_view text);

}  // namespace tarnwick::common
