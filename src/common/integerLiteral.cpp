#include "common/integerLiteral.h"

#include <cerrno>
#include <limits>

namespace tarnwick::common {
namespace {

Error parseError() { return Error("parse error", EINVAL); }
Error rangeError() { return Error("value out of range", ERANGE); }

char lower(char c) { return static_cast<char>(c | 0x20); }

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Underscores only between digits, or between a base prefix and a digit, and
// never last. Hex letters count as digits only after 0x.
bool underscoresAreWellPlaced(std::string_view digits) {
  enum class Last { Start, Digit, Underscore, Other };
  Last last = Last::Start;
  size_t i = 0;
  bool hex = false;
  if (digits.size() >= 2 && digits[0] == '0' &&
      (lower(digits[1]) == 'b' || lower(digits[1]) == 'o' || lower(digits[1]) == 'x')) {
    i = 2;
    last = Last::Digit;
    hex = lower(digits[1]) == 'x';
  }
  for (; i < digits.size(); ++i) {
    const char c = digits[i];
    if (isDecimalDigit(c) || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      last = Last::Digit;
    } else if (c == '_') {
      if (last != Last::Digit) return false;
      last = Last::Underscore;
    } else {
      if (last == Last::Underscore) return false;
      last = Last::Other;
    }
  }
  return last != Last::Underscore;
}

// The unsigned magnitude; the prefix decides the base.
Result<uint64_t> parseMagnitude(std::string_view text) {
  if (text.empty()) return parseError();
  const std::string_view whole = text;
  unsigned base = 10;
  if (text[0] == '0') {
    // A leading 0 alone means octal; "0x" too short for a digit falls here.
    base = 8;
    size_t prefix = 1;
    if (text.size() >= 3) {
      switch (lower(text[1])) {
        case 'b': base = 2, prefix = 2; break;
        case 'o': prefix = 2; break;
        case 'x': base = 16, prefix = 2; break;
        default: break;
      }
    }
    text.remove_prefix(prefix);
  }

  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const uint64_t cutoff = kMax / base + 1;
  bool underscores = false;
  uint64_t magnitude = 0;
  for (const char c : text) {
    if (c == '_') {
      underscores = true;
      continue;
    }
    unsigned digit = 0;
    if (isDecimalDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      digit = static_cast<unsigned>(lower(c) - 'a') + 10;
    } else {
      return parseError();
    }
    if (digit >= base) return parseError();
    // Overflow is reported as soon as it happens, before a later bad digit.
    if (magnitude >= cutoff) return rangeError();
    const uint64_t next = magnitude * base + digit;
    if (next < magnitude * base) return rangeError();
    magnitude = next;
  }
  if (underscores && !underscoresAreWellPlaced(whole)) return parseError();
  return magnitude;
}

}  // namespace

Result<int64_t> ParseIntegerLiteral(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  Result<uint64_t> magnitude = parseMagnitude(text);
  if (!magnitude.Ok()) return magnitude.GetError();

  constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
  const uint64_t value = magnitude.Value();
  if (!negative && value >= kMinMagnitude) return rangeError();
  if (negative && value > kMinMagnitude) return rangeError();
  // Unsigned negation, then a conversion that is exact for INT64_MIN too.
  return static_cast<int64_t>(negative ? 0 - value : value);
}

}  // namespace tarnwick::common
