/*
 * Checks IsTemporaryNameOf against names the writer makes and against near misses, including bases
 * that themselves look like the tail of a temporary name.
 */
#include "common/writerLock.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/temporaryFile.h"

namespace tarnwick::common {
namespace {

TEST(WriterLock, KnowsTheTemporariesOfOneBaseName) {
  constexpr std::string_view kBase = ".sitekeep-identifier";
  // Round trip: a name built by GetTemporaryFileName must be recognised for its own base.
  EXPECT_TRUE(IsTemporaryNameOf(GetTemporaryFileName(kBase, 1781234567890123456), kBase));
  struct Case {
    std::string_view name;
    bool temporary;
  };
  const Case cases[] = {
      {".temp.1781234567890123456..sitekeep-identifier", true},
      {".temp.0..sitekeep-identifier", true},
      {".sitekeep-identifier", false},
      {".temp...sitekeep-identifier", false},         // no number
      {".temp.12x..sitekeep-identifier", false},      // not a number
      {".temp.-12..sitekeep-identifier", false},
      {".temp.12.sitekeep-identifier", false},        // of "sitekeep-identifier"
      {".temp.12..sitekeep-identifier.bak", false},
      {".temp.12...sitekeep-identifier", false},      // of "..sitekeep-identifier"
      {"x.temp.12..sitekeep-identifier", false},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(IsTemporaryNameOf(entry.name, kBase), entry.temporary) << entry.name;
  }
  // A base that itself looks like the tail of a temporary name.
  EXPECT_TRUE(IsTemporaryNameOf(".temp.12.5.x", "5.x"));
  // With base "5.x", ".temp.125.x" leaves "12" between prefix and base; that lacks the separating
  // dot, so the name is not a temporary. ".temp.12.5.x" leaves "12." and is one.
  EXPECT_FALSE(IsTemporaryNameOf(".temp.125.x", "5.x"));
  // Here nothing is left between prefix and base, fewer than the two bytes that a digit and its
  // dot need.
  EXPECT_FALSE(IsTemporaryNameOf(".temp.1.x", "1.x"));
}

}  // namespace
}  // namespace tarnwick::common
