/*
 * Table tests of the lexical path helpers, each case naming its input on failure; the cases cover
 * empty and all-slash paths, ".." at and above the root, and dot-named elements that are neither
 * "." nor "..".
 */
#include "common/paths.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarnwick::common {
namespace {

struct PathCase {
  std::string_view path;
  std::string_view expected;
};

TEST(CleanPath, IsLexical) {
  // "../a/../.." gives "../..": the first ".." sets the floor, a is cancelled, and the last ".."
  // has nothing above the floor to remove, so it is appended.
  constexpr PathCase kCases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"a//b///c", "a/b/c"},
      {"a/./b/.", "a/b"},
      {"./a", "a"},
      {"a/b/", "a/b"},
      {"a/b/../c", "a/c"},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../../a", "../../a"},
      {"../a/../..", "../.."},
      {"/..", "/"},
      {"/../a/..", "/"},
      {"/a/b/../../..", "/"},
      {"/home/alice/./x/../.temp.1.y", "/home/alice/.temp.1.y"},
      {"...", "..."},
      {"a/..b/.c", "a/..b/.c"},
  };
  for (const PathCase& entry : kCases) {
    EXPECT_EQ(CleanPath(entry.path), entry.expected) << "path: " << entry.path;
  }
}

TEST(SplitPath, GivesBaseNameAndCleanedDirectory) {
  struct Case {
    std::string_view path, base, directory;
  };
  // "a/../b/c" keeps "c" as base name, while its directory part "a/../b/" cleans to "b".
  constexpr Case kCases[] = {
      {"notes.txt", "notes.txt", "."},
      {"/x", "x", "/"},
      {"/home/alice//sub/./f", "f", "/home/alice/sub"},
      {"a/../b/c", "c", "b"},
      {"", ".", "."},
      {"///", "/", "/"},
  };
  for (const Case& entry : kCases) {
    EXPECT_EQ(GetBaseName(entry.path), entry.base) << "path: " << entry.path;
    EXPECT_EQ(GetDirectoryPart(entry.path), entry.directory) << "path: " << entry.path;
  }
  // A trailing "/" is set aside for the base name only.
  EXPECT_EQ(GetBaseName("a/b/"), "b");
  // GetDirectoryPart cuts at the trailing slash itself, so "a/b/" keeps b in its directory.
  EXPECT_EQ(GetDirectoryPart("a/b/"), "a/b");
  EXPECT_EQ(TrimTrailingSlashes("a/b//"), "a/b");
  EXPECT_EQ(TrimTrailingSlashes("//"), "/");
}

TEST(Extension, IsFromTheLastDotWhenNoSlashFollows) {
  EXPECT_EQ(GetExtension("archive.tar.gz"), ".gz");
  EXPECT_EQ(GetExtension(".htaccess"), ".htaccess");
  EXPECT_EQ(GetExtension("README"), "");
  EXPECT_EQ(GetExtension("a.d/file"), "");
  EXPECT_EQ(GetExtension("name."), ".");
}

}  // namespace
}  // namespace tarnwick::common
