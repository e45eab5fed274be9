/*
 * Checks ToModeWord against a table of values and expected modes, including decimal input and
 * 04755-style flags that it ignores.
 */
#include "common/modeWord.h"

#include <gtest/gtest.h>

namespace tarnwick::common {
namespace {

TEST(ModeWord, KeepsPermissionsAndMapsTheHighFlagBits) {
  struct Case {
    int64_t value;
    mode_t expected;
  };
  // Decimal 755 is 01363 in octal, whose low nine bits give 0363; -1 has every bit set, INT64_MIN
  // only bit 63.
  constexpr Case kCases[] = {
      {0755, 0755},
      {0640, 0640},
      {755, 0363},  // the decimal number 755
      {04755, 0755},
      {02755, 0755},
      {01000, 0},
      {int64_t{1} << 23 | 0755, 04755},
      {int64_t{1} << 22 | 0750, 02750},
      {int64_t{1} << 20 | 0777, 01777},
      {int64_t{1} << 21 | int64_t{1} << 24 | int64_t{1} << 40 | 0600, 0600},
      {-1, 07777},
      {INT64_MIN, 0},
  };
  for (const Case& entry : kCases) {
    EXPECT_EQ(ToModeWord(entry.value), entry.expected) << "value: " << entry.value;
  }
}

}  // namespace
}  // namespace tarnwick::common
