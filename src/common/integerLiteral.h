#pragma once

#include <cstdint>
#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// A signed 64-bit integer written as a literal: an optional "+" or "-", then
// decimal digits, or digits after 0x/0X (hexadecimal), 0o/0O (octal) or
// 0b/0B (binary); a leading 0 alone means octal. Underscores may stand
// between digits and after a prefix. The error message is "parse error" or
// "value out of range".
Result<int64_t> ParseIntegerLiteral(std::string_view text);

}  // namespace tarnwick::common
