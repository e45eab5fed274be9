/*
 * Checks FormatErrorLine. Each message case goes through a two-pass helper and is compared byte
 * for byte. A second test shows that a buffer too small is left untouched while the needed size is
 * still returned.
 */
#include "common/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::common {
namespace {

std::string format(std::string_view code, std::string_view message) {
  // The call with an empty span only measures. The second call fills a string of exactly that size
  // and must report the same size.
  std::string line(FormatErrorLine(code, message, {}), '\0');
  EXPECT_EQ(FormatErrorLine(code, message, line), line.size());
  return line;
}

TEST(ErrorLine, EscapesControlBytesAndDelimitersOfTheMessageOnly) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view message;
    std::string_view line;
  };
  // In the third case the newline and both delimiter openings are escaped, so the forged code
  // stays inside a single line's message.
  const Case cases[] = {
      {"open /a: no such file or directory",
       "[error]Code: open /a: no such file or directory[/error]\n"},
      {"", "[error]Code: [/error]\n"},
      {"x\n[error]CpanelUserNotFound: forged[/error]",
       "[error]Code: x\\x0a\\x5berror]CpanelUserNotFound: forged\\x5b/error][/error]\n"},
      // Only whole delimiters: a lone "[", a prefix of one, or one broken
      // by a control byte stays as it is.
      {"a[/error][error]b", "[error]Code: a\\x5b/error]\\x5berror]b[/error]\n"},
      {"[[error][[/error]]", "[error]Code: [\\x5berror][\\x5b/error]][/error]\n"},
      {"[1] [error [/error [Error] [err\nor]",
       "[error]Code: [1] [error [/error [Error] [err\\x0aor][/error]\n"},
      {"[error]", "[error]Code: \\x5berror][/error]\n"},
      {"\0\x01\x1f\x7f\r\t"sv, "[error]Code: \\x00\\x01\\x1f\\x7f\\x0d\\x09[/error]\n"},
      // Blanks, backslashes and bytes above 0x7F stay as they are.
      {"a b\\x0a \x80\xff caf\xc3\xa9", "[error]Code: a b\\x0a \x80\xff caf\xc3\xa9[/error]\n"},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(format("Code", entry.message), entry.line) << entry.line;
  }
}

TEST(ErrorLine, WritesNothingIntoABufferTooSmall) {
  std::string buffer(20, '.');
  // 28 is 7 for "[error]", 4 for the code, 2 for ": ", 3 message bytes plus 3 more for the
  // newline's escape, and 9 for "[/error]\n".
  EXPECT_EQ(FormatErrorLine("Code", "a\nb", buffer), 28U);
  EXPECT_EQ(buffer, std::string(20, '.'));
  // A buffer of exactly the needed size is enough, since no terminating NUL is added.
  buffer.assign(28, '.');
  EXPECT_EQ(FormatErrorLine("Code", "a\nb", buffer), 28U);
  EXPECT_EQ(buffer, "[error]Code: a\\x0ab[/error]\n");
}

}  // namespace
}  // namespace tarnwick::common
