/*
 * Checks the argument vectors that ComposeWpCliCommand builds: the defaults, the four shapes given
 * by a zero or nonzero limit with and without a reference directory, and that values and bypassed
 * arguments pass through unchanged. Expected vectors are assembled with join from a head, the
 * fixed PHP options and a tail.
 */
#include "operations/user/runWpCli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::operations::user {
namespace {

using Texts = std::vector<std::string>;

// Spelled out in full rather than built from kWpCliEntryScript, so a change to the entry path
// makes these tests fail.
constexpr const char* kLoader =
    "require '/usr/local/cpanel/3rdparty/sitekeep/plib/vendor/wp-cli/sitekeep-wp-cli.php';";

// The ten elements that every vector carries.
Texts fixedElements() {
  return {"-r", kLoader, "-d", "safe_mode=off", "-d", "display_errors=on",
          "-d", "opcache.enable_cli=off", "-d", "open_basedir="};
}

// Concatenates the parts in order; an empty list yields an empty vector.
Texts join(std::initializer_list<Texts> parts) {
  Texts all;
  for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Fixes the working directory, so every expected tail holds --path=/home/alice/public_html just
// before the bypassed arguments.
common::Parameters parameters(std::string errorReporting, int64_t limit, std::string reference) {
  common::Parameters result;
  result.WorkingDirectory = "/home/alice/public_html";
  result.PhpErrorReporting = std::move(errorReporting);
  result.PhpMaxExecutionTime = limit;
  result.EaReferenceDir = std::move(reference);
  return result;
}

// Relies on Parameters defaulting to a limit of 60 and error reporting 341, as the expected vector
// shows; only the working directory is set here.
TEST(ComposeWpCliCommand, TheDefaultsRunPhpUnderTheTimeLimiter) {
  common::Parameters defaults;
  defaults.WorkingDirectory = "site";
  WpCliCommand command = ComposeWpCliCommand(defaults, {"plugin", "list"});
  EXPECT_EQ(command.Program, "/usr/bin/timeout");
  EXPECT_EQ(command.Arguments,
            join({{"/usr/bin/timeout", "--kill-after=5", "--", "60", "/usr/local/bin/php"}, fixedElements(),
                  {"-d", "error_reporting=341", "-d", "max_execution_time=60", "--no-header", "--",
                   "--no-color", "--path=site", "plugin", "list"}}));
}

TEST(ComposeWpCliCommand, StartsInOneOfFourShapes) {
  const Texts tail = {"--no-header", "--", "--no-color", "--path=/home/alice/public_html", "x"};
  struct Case {
    int64_t limit;
    std::string reference;
    std::string program;
    Texts expected;
  };
  // The -5 case shows that any nonzero limit, not only a positive one, selects the limiter.
  const Case cases[] = {
      {0, "", "/usr/local/bin/php", join({{"/usr/local/bin/php"}, fixedElements(), tail})},
      {0, "/home/alice/public_html", "/usr/local/bin/php",
       join({{"/usr/local/bin/php", "--ea-reference-dir=/home/alice/public_html"}, fixedElements(), tail})},
      {30, "", "/usr/bin/timeout",
       join({{"/usr/bin/timeout", "--kill-after=5", "--", "30", "/usr/local/bin/php"}, fixedElements(),
             {"-d", "max_execution_time=30"}, tail})},
      {30, "/", "/usr/bin/timeout",
       join({{"/usr/bin/timeout", "--kill-after=5", "--", "30", "/usr/local/bin/php", "--ea-reference-dir=/"}, fixedElements(),
             {"-d", "max_execution_time=30"}, tail})},
      // A negative limit is passed on as it stands, to both.
      {-5, "", "/usr/bin/timeout",
       join({{"/usr/bin/timeout", "--kill-after=5", "--", "-5", "/usr/local/bin/php"}, fixedElements(),
             {"-d", "max_execution_time=-5"}, tail})},
  };
  // Every case passes empty error reporting, so no error_reporting option appears, and one
  // bypassed argument x, which ends every tail.
  for (const Case& c : cases) {
    WpCliCommand command = ComposeWpCliCommand(parameters("", c.limit, c.reference), {"x"});
    EXPECT_EQ(command.Program, c.program) << c.limit << " " << c.reference;
    EXPECT_EQ(command.Arguments, c.expected) << c.limit << " " << c.reference;
  }
}

// Limit 0 leaves the limiter out, and the odd bypassed values, among them an empty one and a
// second --, show that nothing is quoted, dropped or reinterpreted.
TEST(ComposeWpCliCommand, PassesValuesAndArgumentsOnUnchanged) {
  WpCliCommand command =
      ComposeWpCliCommand(parameters("+0341", 0, ""), {"", "--", "a b", "'\"$HOME\"'"});
  EXPECT_EQ(command.Arguments,
            join({{"/usr/local/bin/php"}, fixedElements(),
                  {"-d", "error_reporting=+0341", "--no-header", "--", "--no-color",
                   "--path=/home/alice/public_html", "", "--", "a b", "'\"$HOME\"'"}}));
}

}  // namespace
}  // namespace tarnwick::operations::user
