#include "common/validators.h"

#include <string>

#include "common/decimal.h"
#include "common/quote.h"

namespace tarnwick::common {

MaybeError validateIntegerInRange(std::string_view value, int64_t minimum, int64_t maximum) {
  auto number = ParseDecimalInt64(value);
  if (!number.Ok()) return Error("value " + Quote(value) + " is not a valid integer");
  // The parsed number, not the text: -05 is reported as -5.
  const std::string shown = std::to_string(number.Value());
  if (number.Value() < minimum) {
    return Error("value " + shown + " must be at least " + std::to_string(minimum));
  }
  if (maximum >= 0 && number.Value() > maximum) {
    return Error("value " + shown + " exceeds maximum allowed value of " + std::to_string(maximum));
  }
  return std::nullopt;
}

MaybeError ValidatePhpErrorReporting(std::string_view value) {
  return validateIntegerInRange(value, 0, -1);
}

MaybeError ValidatePhpReferenceDir(std::string_view value) {
  if (!value.empty() && value.front() == '/') return std::nullopt;
  return Error("value " + Quote(value) + " must be an absolute path");
}

}  // namespace tarnwick::common
