// The integer literal reader against a reference written from the rules:
// strtoll for plain decimal numbers, and a checker without tables for the
// rest (base prefixes, the leading 0, underscores, bad characters).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/integerLiteral.h"
#include "fuzzCheck.h"

namespace {

constexpr std::string_view kParseError = "parse error";
constexpr std::string_view kRangeError = "value out of range";

struct Expected {
  std::string_view Error;  // empty when the value is valid
  int64_t Value = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, then a digit 1-9 and decimal digits only.
bool isPlainDecimal(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || text[0] == '0') return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

Expected byStrtoll(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  FUZZ_CHECK(end == copy.c_str() + copy.size());
  if (errno == ERANGE) return {kRangeError};
  FUZZ_CHECK(errno == 0);
  return {{}, value};
}

// The value of a digit in any base up to 36, or -1.
int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

Expected byRules(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return {kParseError};

  int base = 10;
  bool afterPrefix = false;
  if (text[0] == '0') {
    base = 8;
    if (text.size() >= 3) {
      const char letter = text[1];
      if (letter == 'x' || letter == 'X') base = 16;
      if (letter == 'b' || letter == 'B') base = 2;
      if (letter == 'x' || letter == 'X' || letter == 'b' || letter == 'B' || letter == 'o' ||
          letter == 'O') {
        afterPrefix = true;
        text.remove_prefix(2);
      }
    }
    // Without a prefix the 0 stays: it is a digit that an underscore may follow.
  }

  // The magnitude, left to right; an overflow counts where it happens.
  uint64_t magnitude = 0;
  for (char c : text) {
    if (c == '_') continue;
    const int digit = digitValue(c);
    if (digit < 0 || digit >= base) return {kParseError};
    if (__builtin_mul_overflow(magnitude, static_cast<uint64_t>(base), &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<uint64_t>(digit), &magnitude)) {
      return {kRangeError};
    }
  }

  // Underscores: each one after a digit or right after a prefix, and
  // followed by a digit.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '_') continue;
    const bool before = i > 0 ? text[i - 1] != '_' : afterPrefix;
    const bool after = i + 1 < text.size() && text[i + 1] != '_';
    if (!before || !after) return {kParseError};
  }

  constexpr uint64_t kNegativeLimit = uint64_t{1} << 63;
  if (negative) {
    if (magnitude > kNegativeLimit) return {kRangeError};
    return {{}, magnitude == kNegativeLimit ? INT64_MIN : -static_cast<int64_t>(magnitude)};
  }
  if (magnitude >= kNegativeLimit) return {kRangeError};
  return {{}, static_cast<int64_t>(magnitude)};
}

bool same(const Expected& a, const Expected& b) {
  return a.Error == b.Error && (!a.Error.empty() || a.Value == b.Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tarnwick::common::Result<int64_t> result = tarnwick::common::ParseIntegerLiteral(text);
  Expected actual;
  if (result.Ok()) {
    actual.Value = result.Value();
  } else {
    actual.Error = result.GetError().Message();
    FUZZ_CHECK(actual.Error == kParseError || actual.Error == kRangeError);
  }

  const Expected rules = byRules(text);
  FUZZ_CHECK(same(actual, rules));
  if (isPlainDecimal(text)) FUZZ_CHECK(same(actual, byStrtoll(text)));
  return 0;
}
