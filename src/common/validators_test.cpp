#include "common/validators.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::common {
namespace {

std::string messageOf(const MaybeError& error) { return error ? error->Message() : "valid"; }

TEST(ValidateIntegerInRange, AcceptsSignedDecimalsWithinTheBounds) {
  struct Case {
    std::string value;
    int64_t minimum, maximum;
    std::string expected;
  };
  const Case cases[] = {
      {"341", 0, -1, "valid"},
      {"+341", 0, -1, "valid"},
      {"007", 0, -1, "valid"},
      {"0", 0, -1, "valid"},
      {"9223372036854775807", 0, -1, "valid"},
      {"10", 0, 10, "valid"},
      {"-1", 0, -1, "value -1 must be at least 0"},
      {"-05", 0, -1, "value -5 must be at least 0"},
      {"-9223372036854775808", -5, -1, "value -9223372036854775808 must be at least -5"},
      {"11", 0, 10, "value 11 exceeds maximum allowed value of 10"},
      {"+011", -3, 10, "value 11 exceeds maximum allowed value of 10"},
      {"E_ALL", 0, -1, "value \"E_ALL\" is not a valid integer"},
      {"12345678901234567890", 0, -1, "value \"12345678901234567890\" is not a valid integer"},
      {"9223372036854775808", 0, -1, "value \"9223372036854775808\" is not a valid integer"},
      {"", 0, -1, "value \"\" is not a valid integer"},
      {"+", 0, -1, "value \"+\" is not a valid integer"},
      {" 1", 0, -1, "value \" 1\" is not a valid integer"},
      {"0x1f", 0, -1, "value \"0x1f\" is not a valid integer"},
      {"1_000", 0, -1, "value \"1_000\" is not a valid integer"},
      {"3\n", 0, -1, "value \"3\\n\" is not a valid integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(validateIntegerInRange(c.value, c.minimum, c.maximum)), c.expected)
        << c.value;
  }
}

TEST(ValidatePhpErrorReporting, IsAWholeNumberWithoutUpperBound) {
  EXPECT_EQ(messageOf(ValidatePhpErrorReporting("32767")), "valid");
  EXPECT_EQ(messageOf(ValidatePhpErrorReporting("-1")), "value -1 must be at least 0");
}

TEST(ValidatePhpReferenceDir, WantsOnlyALeadingSlash) {
  EXPECT_EQ(messageOf(ValidatePhpReferenceDir("/")), "valid");
  EXPECT_EQ(messageOf(ValidatePhpReferenceDir("/home/../nowhere")), "valid");
  EXPECT_EQ(messageOf(ValidatePhpReferenceDir("public_html")),
            "value \"public_html\" must be an absolute path");
  EXPECT_EQ(messageOf(ValidatePhpReferenceDir(" /x")), "value \" /x\" must be an absolute path");
  EXPECT_EQ(messageOf(ValidatePhpReferenceDir("")), "value \"\" must be an absolute path");
}

}  // namespace
}  // namespace tarnwick::common
