#include "common/quote.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "common/printable.h"

namespace tarnwick::common {
namespace {

using namespace std::string_view_literals;

struct Quoted {
  std::string_view text;
  std::string_view quoted;
};

TEST(Quote, EscapesWhatIsNotPrintable) {
  const Quoted cases[] = {
      {"", R"("")"},
      {"341", R"("341")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\0"sv, R"("\x00")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"\x7f", R"("\x7f")"},
      {"\xc2\x85", R"("\u0085")"},          // NEL, a C1 control
      {"\xc2\xa0", R"("\u00a0")"},          // no-break space
      {"\xc2\xad", R"("\u00ad")"},          // soft hyphen, a format character
      {"\xe2\x80\xa8", R"("\u2028")"},      // line separator
      {"\xef\xbb\xbf", R"("\ufeff")"},      // byte order mark
      {"\xcd\xb8", R"("\u0378")"},          // unassigned
      {"\xee\x80\x80", R"("\ue000")"},      // private use
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
  };
  for (const Quoted& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.quoted;
}

TEST(Quote, KeepsPrintableCodePointsAsTheyAre) {
  for (std::string_view text : {"caf\xc3\xa9"sv, "\xf0\x9f\x98\x80"sv, "\xef\xbf\xbd"sv,
                                "\xe4\xb8\x80 \xea\xb0\x80"sv, "-path=/home/a b"sv}) {
    EXPECT_EQ(Quote(text), std::string("\"").append(text).append("\""));
  }
}

// Each byte that does not start a well-formed sequence is escaped alone, and
// decoding resumes with the byte after it.
TEST(Quote, EscapesInvalidUtf8ByteByByte) {
  const Quoted cases[] = {
      {"\xff", R"("\xff")"},
      {"\x80" "a", R"("\x80a")"},
      {"\xc3", R"("\xc3")"},                          // truncated
      {"\xe2\x82" "a", R"("\xe2\x82a")"},             // truncated, then ASCII
      {"\xc0\x80", R"("\xc0\x80")"},                  // overlong NUL
      {"\xe0\x80\xaf", R"("\xe0\x80\xaf")"},          // overlong '/'
      {"\xf0\x80\x80\xaf", R"("\xf0\x80\x80\xaf")"},  // overlong '/'
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // surrogate U+D800
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // U+110000
      {"\xf5\x80\x80\x80", R"("\xf5\x80\x80\x80")"},
      {"\xff\xc3\xa9", "\"\\xff\xc3\xa9\""},
  };
  for (const Quoted& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.quoted;
}

struct Printable {
  char32_t codePoint;
  bool printable;
};

// The edges of the table: ranges given as First/Last pairs, the ASCII
// bounds, and the categories that are left out.
TEST(Printable, FollowsTheGeneralCategories) {
  const Printable cases[] = {
      {0x1f, false},    {0x20, true},     {0x7e, true},     {0x7f, false},
      {0xa0, false},    {0xa1, true},     {0xad, false},    {0x377, true},
      {0x378, false},   {0x3000, false},  {0x4e00, true},   {0x9fff, true},
      {0xac00, true},   {0xd7a3, true},   {0xd7a4, false},  {0xd800, false},
      {0xe000, false},  {0xfeff, false},  {0xfffd, true},   {0xffff, false},
      {0x1f600, true},  {0x2a6df, true},  {0x2a6e0, false}, {0x31350, true},
      {0x323af, true},  {0x323b0, false}, {0xe01ef, true},  {0xe01f0, false},
      {0x10ffff, false}, {0x110000, false},
  };
  for (const Printable& c : cases) {
    EXPECT_EQ(IsPrintable(c.codePoint), c.printable) << std::hex << static_cast<uint32_t>(c.codePoint);
  }
}

}  // namespace
}  // namespace tarnwick::common
