/*
 * Table tests of both validators that compare the exact message, or "valid" when no error comes
 * back.
 */
#include "common/validators.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::common {
namespace {

std::string messageOf(const MaybeError& error) { return error ? error->Message() : "valid"; }

TEST(ValidatePhpErrorReporting, IsASignedDecimalOfAtLeastZeroWithoutUpperBound) {
  struct Case {
    std::string value;
    std::string expected;
  };
  // The cases pin down what is accepted. A leading "+" and leading zeros pass. The int64 maximum
  // passes, while one more does not parse at all. The int64 minimum parses and is then reported as
  // below 0. Spaces, hex, separators and a trailing newline are not integers, and the newline
  // appears escaped in the quoted value.
  const Case cases[] = {
      {"341", "valid"},
      {"+341", "valid"},
      {"007", "valid"},
      {"0", "valid"},
      {"32767", "valid"},
      {"9223372036854775807", "valid"},
      {"-1", "value -1 must be at least 0"},
      {"-05", "value -5 must be at least 0"},
      {"-9223372036854775808", "value -9223372036854775808 must be at least 0"},
      {"E_ALL", "value \"E_ALL\" is not a valid integer"},
      {"12345678901234567890", "value \"12345678901234567890\" is not a valid integer"},
      {"9223372036854775808", "value \"9223372036854775808\" is not a valid integer"},
      {"", "value \"\" is not a valid integer"},
      {"+", "value \"+\" is not a valid integer"},
      {" 1", "value \" 1\" is not a valid integer"},
      {"0x1f", "value \"0x1f\" is not a valid integer"},
      {"1_000", "value \"1_000\" is not a valid integer"},
      {"3\n", "value \"3\\n\" is not a valid integer"},
  };
  for (const Case& c : cases) {
    // The value is streamed with a failure so that the failing case can be told apart.
    EXPECT_EQ(messageOf(ValidatePhpErrorReporting(c.value)), c.expected) << c.value;
  }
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
