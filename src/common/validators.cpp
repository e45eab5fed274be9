/*
 * Checks single option values and returns an Error whose message names the value: quoted when the
 * text is rejected, and as the parsed number when it is below the minimum.
 */
#include "common/validators.h"

#include <cstdint>
#include <string>

#include "common/decimal.h"
#include "common/quote.h"

namespace tarnwick::common {
namespace {

MaybeError validateIntegerInRange(std::string_view value, int64_t minimum) {
  auto number = ParseDecimalInt64(value);
  if (!number.Ok()) return Error("value " + Quote(value) + " is not a valid integer");
  // The parsed number, not the text: -05 is reported as -5.
  if (number.Value() < minimum) {
    return Error("value " + std::to_string(number.Value()) + " must be at least " +
                 std::to_string(minimum));
  }
  return std::nullopt;
}

}  // namespace

MaybeError ValidatePhpErrorReporting(std::string_view value) {
  return validateIntegerInRange(value, 0);
}

MaybeError ValidatePhpReferenceDir(std::string_view value) {
  // Only the first byte is examined, so "/" and "/home/../nowhere" pass and an empty value fails.
  if (!value.empty() && value.front() == '/') return std::nullopt;
  return Error("value " + Quote(value) + " must be an absolute path");
}

}  // namespace tarnwick::common
