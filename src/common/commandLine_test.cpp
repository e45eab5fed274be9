/*
 * Tests the flag parser and usage listing against expected Parameters records, consumed counts and
 * byte-exact diagnostics, comparing the listing with UsageFor from usageListing.h. The
 * table-driven cases run under SCOPED_TRACE with their quoted arguments, so a failing entry names
 * its input. The last tests run ParseParameters, which prints and exits by itself, in death tests
 * for its status and output, and also with no arguments at all.
 */
#include "common/commandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/quote.h"
#include "usageListing.h"

// The expected records name only the fields that differ from the defaults;
// the others keep their default member initializers on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tarnwick::common {

// Readable failures: every field, quoted.
void PrintTo(const Parameters& p, std::ostream* out) {
  *out << "{Operation " << Quote(p.Operation) << ", PreservedEnvironmentVariables "
       << Quote(p.PreservedEnvironmentVariables) << ", RunAsUser " << Quote(p.RunAsUser)
       << ", WorkingDirectory " << Quote(p.WorkingDirectory) << ", IsCageFs " << p.IsCageFs
       << ", PhpErrorReporting " << Quote(p.PhpErrorReporting) << ", PhpMaxExecutionTime "
       << p.PhpMaxExecutionTime << ", EaReferenceDir " << Quote(p.EaReferenceDir) << ", Path "
       << Quote(p.Path) << ", Mode " << p.Mode << "}";
}

namespace {

using Arguments = std::vector<const char*>;

// Fixing the program name lets every expected listing be UsageFor("tarnwick").
ParseOutcome parse(const Arguments& arguments) { return ParseCommandLine(arguments, "tarnwick"); }

// Each argument is quoted and followed by a space, so an empty argument still shows up as an empty
// quoted string.
std::string describe(const Arguments& arguments) {
  std::string text;
  for (const char* argument : arguments) text.append(Quote(argument)).append(" ");
  return text;
}

TEST(UsageListing, IsByteExact) {
  EXPECT_EQ(UsageListing("tarnwick"), UsageFor("tarnwick"));
  // 29 is the length of "Usage of /usr/sbin/tarnwick:\n" (9 + 18 + 2), and 11 is the same header
  // with an empty name (9 + 2).
  EXPECT_EQ(UsageListing("/usr/sbin/tarnwick").substr(0, 29), "Usage of /usr/sbin/tarnwick:\n");
  EXPECT_EQ(UsageListing("").substr(0, 11), "Usage of :\n");
}

// One accepted input, paired with the record it should produce and the number of arguments the
// parser should consume.
struct Parsed {
  Arguments arguments;
  Parameters expected;
  size_t consumed;
};

TEST(CommandLine, FillsTheRecordAndStopsWhereTheFlagsEnd) {
  // In the full case all 19 arguments are consumed, and 0x10 reads as 16. Later flags overwrite
  // earlier ones, so -path= brings /x back to the empty default. A lone "-" or a non-flag first
  // argument stops with 0 consumed.
  const Parsed cases[] = {
      {{}, {}, 0},
      {{"-operation", "run-wp-cli", "-preserve-environment", "HOME,LANG", "-user", "alice",
        "-work-dir", "/home/alice/www", "-cagefs", "-php-error-reporting", "E_ALL",
        "-php-max-execution-time", "0x10", "-ea-reference-dir", "/home/alice/www", "-path",
        "wp-config.php", "-mode", "0644"},
       {.Operation = "run-wp-cli",
        .PreservedEnvironmentVariables = "HOME,LANG",
        .RunAsUser = "alice",
        .WorkingDirectory = "/home/alice/www",
        .IsCageFs = true,
        .PhpErrorReporting = "E_ALL",
        .PhpMaxExecutionTime = 16,
        .EaReferenceDir = "/home/alice/www",
        .Path = "wp-config.php",
        .Mode = 0644},
       19},
      // The boolean never takes the next argument: "false" ends the flags.
      {{"-cagefs", "false", "-user", "alice"}, {.IsCageFs = true}, 1},
      {{"-cagefs=false", "-user", "alice"}, {.RunAsUser = "alice"}, 3},
      {{"--user=alice"}, {.RunAsUser = "alice"}, 1},
      {{"-user", "alice"}, {.RunAsUser = "alice"}, 2},
      {{"-user", "bob", "--user", "alice"}, {.RunAsUser = "alice"}, 4},
      {{"-path=a=b"}, {.Path = "a=b"}, 1},
      {{"-path=/x", "-path="}, {}, 2},
      {{"-path", "/tmp/\xff\n"}, {.Path = "/tmp/\xff\n"}, 2},
      {{"-php-error-reporting", ""}, {.PhpErrorReporting = ""}, 2},
      // A value is taken even when it looks like a flag or ends the flags.
      {{"-operation", "-path"}, {.Operation = "-path"}, 2},
      {{"-operation", "--"}, {.Operation = "--"}, 2},
      {{"-php-max-execution-time", "-1"}, {.PhpMaxExecutionTime = -1}, 2},
      {{"-mode", "0755"}, {.Mode = 493}, 2},
      {{"-mode", "755"}, {.Mode = 755}, 2},
      {{"-mode=0o755"}, {.Mode = 493}, 1},
      {{"-operation", "list", "extra", "-path", "/x"}, {.Operation = "list"}, 2},
      {{"-user", "alice", "--", "-path", "/x"}, {.RunAsUser = "alice"}, 3},
      {{"-", "-user", "alice"}, {}, 0},
      {{"run-wp-cli", "-user", "alice"}, {}, 0},
  };
  for (const Parsed& c : cases) {
    const ParseOutcome outcome = parse(c.arguments);
    SCOPED_TRACE(describe(c.arguments));
    // ASSERT_EQ returns from the whole test at the first case that fails to parse, printing that
    // case's diagnostics.
    ASSERT_EQ(outcome.Kind, ParseKind::Parsed) << outcome.Diagnostics;
    EXPECT_EQ(outcome.Values, c.expected);
    EXPECT_EQ(outcome.Consumed, c.consumed);
    EXPECT_EQ(outcome.Diagnostics, "");
  }
}

// Each form follows a flag that sets the opposite value, so a pass shows that the later value was
// stored. The temporary string lives to the end of the full expression, so its c_str stays valid
// during parse.
TEST(CommandLine, AcceptsTheTwelveBooleanForms) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    EXPECT_TRUE(parse({"-cagefs=0", (std::string("-cagefs=") + yes).c_str()}).Values.IsCageFs) << yes;
  }
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
    EXPECT_FALSE(parse({"-cagefs", (std::string("--cagefs=") + no).c_str()}).Values.IsCageFs) << no;
  }
}

struct Failure {
  Arguments arguments;
  std::string message;
};

TEST(CommandLine, ReportsTheFirstErrorAndTheListing) {
  // Only the first error is reported, so -mode x -bogus names the bad value and not the unknown
  // flag. 9223372036854775808 is one past the largest int64_t, and -9223372036854775809 is one
  // below the smallest. Quote escapes bytes such as \xff and inner quotes in the messages.
  const Failure cases[] = {
      {{"-bogus"}, "flag provided but not defined: -bogus"},
      {{"--bogus=1", "-h"}, "flag provided but not defined: -bogus"},
      {{"-User", "alice"}, "flag provided but not defined: -User"},
      {{"-user", "alice", "-x", "-mode", "x"}, "flag provided but not defined: -x"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-operation", "list", "-user"}, "flag needs an argument: -user"},
      {{"--mode"}, "flag needs an argument: -mode"},
      {{"-php-max-execution-time", "08"},
       R"(invalid value "08" for flag -php-max-execution-time: parse error)"},
      {{"-mode", "x", "-bogus"}, R"(invalid value "x" for flag -mode: parse error)"},
      {{"-mode="}, R"(invalid value "" for flag -mode: parse error)"},
      {{"-mode", "07\xff"}, R"(invalid value "07\xff" for flag -mode: parse error)"},
      {{"-mode=9223372036854775808"},
       R"(invalid value "9223372036854775808" for flag -mode: value out of range)"},
      {{"--mode", "-9223372036854775809"},
       R"(invalid value "-9223372036854775809" for flag -mode: value out of range)"},
      {{"-cagefs=yes"}, R"(invalid boolean value "yes" for -cagefs: parse error)"},
      {{"-cagefs="}, R"(invalid boolean value "" for -cagefs: parse error)"},
      {{"-cagefs=\"on\""}, R"(invalid boolean value "\"on\"" for -cagefs: parse error)"},
  };
  for (const Failure& c : cases) {
    const ParseOutcome outcome = parse(c.arguments);
    SCOPED_TRACE(describe(c.arguments));
    EXPECT_EQ(outcome.Kind, ParseKind::Error);
    EXPECT_EQ(outcome.Status, 2);
    EXPECT_EQ(outcome.Diagnostics, c.message + "\n" + UsageFor("tarnwick"));
  }
}

TEST(CommandLine, HelpPrintsTheListingAlone) {
  // Help is returned for -h even with a value or with an unknown flag after it, and --h counts as
  // -h. An earlier valid flag is parsed before help is reached.
  const Arguments cases[] = {
      {"-h"}, {"--help"}, {"-help=1"}, {"-h=false"}, {"-h", "-bogus"}, {"-user", "alice", "--h"},
  };
  for (const Arguments& arguments : cases) {
    const ParseOutcome outcome = parse(arguments);
    SCOPED_TRACE(describe(arguments));
    EXPECT_EQ(outcome.Kind, ParseKind::Help);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Diagnostics, UsageFor("tarnwick"));
  }
}

// ParseParameters ends the process itself; the text is checked above.
TEST(ParseParameters, ExitsWithTheParsersStatus) {
  // The arguments are writable char arrays because ParseParameters takes char*, and each vector
  // ends with a null pointer like a real argv.
  char program[] = "/usr/sbin/tarnwick";
  char bogus[] = "-bogus";
  char help[] = "--help";
  char* withError[] = {program, bogus, nullptr};
  char* withHelp[] = {program, help, nullptr};
  // The death-test patterns are regexes matched against standard error; "^" anchors them so that
  // only the start of the message and the listing is checked.
  EXPECT_EXIT(ParseParameters(2, withError), ::testing::ExitedWithCode(2),
              "^flag provided but not defined: -bogus\nUsage of /usr/sbin/tarnwick:\n  -cagefs\n");
  EXPECT_EXIT(ParseParameters(2, withHelp), ::testing::ExitedWithCode(0),
              "^Usage of /usr/sbin/tarnwick:\n  -cagefs\n");
}

TEST(ParseParameters, WorksWithoutAnyArgument) {
  // argc is 0 with only the terminating null, as for a process started without argument 0, and the
  // defaults come back unchanged.
  char* none[] = {nullptr};
  EXPECT_EQ(ParseParameters(0, none), Parameters{});
  char program[] = "tarnwick";
  char* nameOnly[] = {program, nullptr};
  EXPECT_EQ(ParseParameters(1, nameOnly), Parameters{});
}

}  // namespace
}  // namespace tarnwick::common
