/*
 * Table-driven tests of ParseIntegerLiteral: one table pairs texts with the value each must yield,
 * the other pairs texts with the exact error message. Each case names its text on failure, so one
 * bad case does not hide which input it was.
 */
#include "common/integerLiteral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tarnwick::common {
namespace {

// The int64_t bounds, reached below in decimal, hex and octal; the negative one is one larger in
// magnitude, so only a leading "-" reaches it.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct Valid {
  const char* text;
  int64_t value;
};

TEST(IntegerLiteral, ReadsEveryBaseSignAndSeparator) {
  // 0755 and 0o755 both read as octal 7*64 + 5*8 + 5 = 493; "0_755" passes because the lone 0 is
  // both the octal prefix and a digit the underscore may follow; "-0" gives 0 since negating an
  // unsigned zero stays zero.
  const Valid cases[] = {
      {"0755", 493},  {"0o755", 493}, {"0O755", 493}, {"0x1ed", 493}, {"0X1ED", 493},
      {"755", 755},   {"0b101", 5},   {"0B101", 5},   {"0", 0},       {"00", 0},
      {"+5", 5},      {"-5", -5},     {"-0", 0},      {"+0x10", 16},  {"-0b11", -3},
      {"0_755", 493}, {"1_000", 1000}, {"0x_1ed", 493}, {"0b_1_0", 2}, {"-1_2", -12},
      {"9223372036854775807", kMax},    {"-9223372036854775808", kMin},
      {"0x7fffffffffffffff", kMax},     {"-0x8000000000000000", kMin},
      {"0777777777777777777777", kMax}, {"-01000000000000000000000", kMin},
  };
  for (const Valid& c : cases) {
    const Result<int64_t> result = ParseIntegerLiteral(c.text);
    // ASSERT, not EXPECT: a failed parse ends the test before Value() is read from an error
    // result.
    ASSERT_TRUE(result.Ok()) << c.text << ": " << result.GetError().Message();
    EXPECT_EQ(result.Value(), c.value) << c.text;
  }
}

struct Invalid {
  const char* text;
  const char* error;
};

TEST(IntegerLiteral, RejectsMalformedAndTooLargeValues) {
  // "0x" is too short for the hex prefix, so it reads as octal and x fails as a digit;
  // 18446744073709551615 fits the unsigned magnitude but not int64_t, so ParseIntegerLiteral's
  // sign check rejects it, not the digit loop.
  const Invalid cases[] = {
      {"", "parse error"},      {"+", "parse error"},      {"-", "parse error"},
      {"08", "parse error"},    {"0x", "parse error"},     {"0o", "parse error"},
      {"0b", "parse error"},    {"0b2", "parse error"},    {"0x_", "parse error"},
      {"1__2", "parse error"},  {"_1", "parse error"},     {"1_", "parse error"},
      {"+-1", "parse error"},   {" 1", "parse error"},     {"1 ", "parse error"},
      {"12a", "parse error"},   {"0x1g", "parse error"},   {"1.5", "parse error"},
      {"9223372036854775808", "value out of range"},
      {"-9223372036854775809", "value out of range"},
      {"0x8000000000000000", "value out of range"},
      {"18446744073709551615", "value out of range"},
      {"18446744073709551616", "value out of range"},
      {"-99999999999999999999", "value out of range"},
      // An overflow is reported where it happens, before a later bad digit;
      // a bad digit or separator within range is a parse error.
      {"99999999999999999999x", "value out of range"},
      {"1_000000000000000000000_", "value out of range"},
      {"9223372036854775808x", "parse error"},
      {"18446744073709551615_", "parse error"},
  };
  for (const Invalid& c : cases) {
    const Result<int64_t> result = ParseIntegerLiteral(c.text);
    // The streamed Value() is evaluated only when the assertion fails, that is, when a bad text
    // parsed.
    ASSERT_FALSE(result.Ok()) << c.text << " gave " << result.Value();
    EXPECT_EQ(result.GetError().Message(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace tarnwick::common
