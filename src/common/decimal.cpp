/*
 * Parses a signed decimal integer by hand. An optional sign is stripped, and the digits build an
 * unsigned magnitude that is checked against a limit set by the sign. Bad syntax fails with EINVAL
 * and overflow fails with ERANGE, both reported through parseError.
 */
#include "common/decimal.h"

#include <cerrno>
#include <string>

namespace tarnwick::common {
namespace {

Error parseError(std::string_view text, std::string_view reason, int errnum) {
  std::string message = "parsing \"";
  message.append(text).append("\": ").append(reason);
  return Error(std::move(message), errnum);
}

}  // namespace

Result<int64_t> ParseDecimalInt64(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // An empty text or a lone sign is a syntax error.
  if (digits.empty()) return parseError(text, "invalid syntax", EINVAL);

  // Accumulate the magnitude; one past INT64_MAX is allowed for INT64_MIN.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return parseError(text, "invalid syntax", EINVAL);
    auto digit = static_cast<uint64_t>(c - '0');
    // magnitude*10+digit stays within limit exactly when magnitude <= (limit-digit)/10; e.g. for
    // the negative limit 9223372036854775808 and magnitude 922337203685477580, digit 8 passes and
    // digit 9 (bound ...579) overflows. The loop goes on after overflow, so a later non-digit
    // still reports invalid syntax.
    if (overflow || magnitude > (limit - digit) / 10) {
      overflow = true;
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (overflow) return parseError(text, "value out of range", ERANGE);
  // 0 - magnitude wraps modulo 2^64, so a magnitude of 2^63 becomes INT64_MIN without ever
  // negating a signed value.
  if (negative) return static_cast<int64_t>(0 - magnitude);
  return static_cast<int64_t>(magnitude);
}

}  // namespace tarnwick::common
