// The way in: who may start tarnwick, and how its command line reads.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "usageListing.h"

namespace tarnwick::blackbox {
namespace {

std::string withUsage(std::string_view message) {
  std::string text(message);
  text.append("\n").append(UsageFor("/srv/bin/tarnwick"));
  return text;
}

// The caller check comes first: not even a help request gets past it.
TEST(Caller, OnlyTheServiceAccountMayStartIt) {
  struct Case {
    std::string caller;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"outsider", ErrorLine("PermissionsDenied", "current user is not the sitekeep")},
      {"root", ErrorLine("PermissionsDenied", "current user is not the sitekeep")},
      {"4242", ErrorLine("UnableToRetrieveCurrentUser", "user: unknown userid 4242")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    Invocation invocation;
    invocation.args = {"-h"};
    invocation.caller = c.caller;
    Outcome outcome = RunTarnwick(invocation);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, 42);
  }
}

TEST(Dispatch, NoArgumentsLookUpTheEmptyNameAsRoot) {
  Outcome outcome = RunTarnwick(std::vector<std::string>{});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, ErrorLine("OperationNotFound", "unknown operation provided: "));
  EXPECT_EQ(outcome.status, 42);
}

TEST(CommandLine, HelpPrintsTheUsageListingAndSucceeds) {
  const std::vector<std::vector<std::string>> requests = {
      {"-h"}, {"--help"}, {"-help=yes"}, {"--h="}, {"-operation", "nope", "-h", "-bogus"},
  };
  for (const auto& args : requests) {
    SCOPED_TRACE(testing::PrintToString(args));
    Outcome outcome = RunTarnwick(args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, UsageFor("/srv/bin/tarnwick"));
    EXPECT_EQ(outcome.status, 0);
  }
}

// Each malformed command line: its message, the listing, status 2; the
// first error ends the parsing.
TEST(CommandLine, MalformedArgumentsAreRefusedWithTheListing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1", "---x"}, "flag provided but not defined: -nope"},
      {{"---user", "alice"}, "bad flag syntax: ---user"},
      {{"-=alice"}, "bad flag syntax: -=alice"},
      {{"-operation", "list", "-user"}, "flag needs an argument: -user"},
      {{"-php-max-execution-time", "08"},
       "invalid value \"08\" for flag -php-max-execution-time: parse error"},
      {{"-mode", "a\"b\\c"}, "invalid value \"a\\\"b\\\\c\" for flag -mode: parse error"},
      {{"-mode", "9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -mode: value out of range"},
      {{"-cagefs=yes"}, "invalid boolean value \"yes\" for -cagefs: parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome outcome = RunTarnwick(c.args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, withUsage(c.message));
    EXPECT_EQ(outcome.status, 2);
  }
}

// What the flags set is seen through the operation name that the executors
// look up (or, for -user, the account that is vetted).
TEST(CommandLine, FlagSyntaxAsTheExecutorsSeeIt) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  auto notFound = [](std::string_view name) {
    return ErrorLine("OperationNotFound", "unknown operation provided: " + std::string(name));
  };
  const std::string toorRefused =
      ErrorLine("CommandCannotBeRunAsRootUser", "command cannot be run as user toor (UID=0, GID=0)");
  const std::vector<Case> cases = {
      // The flags end at a non-flag, a lone dash or "--"; what follows is
      // not read, so the user is not set and the privileged table is used.
      {{"-operation", "chmod", "extra", "-user", "alice"}, notFound("chmod")},
      {{"-operation", "chmod", "-", "-user", "alice"}, notFound("chmod")},
      {{"-operation", "chmod", "--", "-user", "alice"}, notFound("chmod")},
      {{"-operation", "chmod", "-cagefs", "false", "-user", "alice"}, notFound("chmod")},
      // A value is taken even when it looks like a flag.
      {{"-operation", "-path"}, notFound("-path")},
      {{"-operation=a=b"}, notFound("a=b")},
      {{"-operation="}, notFound("")},
      {{"-operation", "chmod", "--operation", "Chmod"}, notFound("Chmod")},
      // One or two dashes, attached or separate: the same -user.
      {{"-user", "toor", "-operation", "chmod"}, toorRefused},
      {{"--user=toor", "-operation", "chmod"}, toorRefused},
      {{"-user=toor", "--operation=chmod"}, toorRefused},
      {{"--user", "toor", "-operation", "chmod"}, toorRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome outcome = RunTarnwick(c.args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, 42);
  }
}

// -mode is read like an integer literal: 0755 is octal, 755 decimal. chmod
// keeps the permission bits of the value.
TEST(CommandLine, ModeLiteralsReachChmod) {
  struct Case {
    std::string mode;
    mode_t expected;
  };
  const std::vector<Case> cases = {
      {"0755", 0755}, {"0o755", 0755}, {"0O755", 0755}, {"0x1ed", 0755},
      {"0b111_101_101", 0755}, {"+0640", 0640}, {"755", 0363},
  };
  WriteFile("/home/alice/target", "x", 0600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Outcome outcome = RunTarnwick(
        {"-user", "alice", "-operation", "chmod", "-path", "/home/alice/target", "-mode", c.mode});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(Stat("/home/alice/target").st_mode & 07777, c.expected);
  }
}

// The environment that the WP-CLI child receives (the fake PHP wrapper
// records it) shows what was captured: PATH, the preserved names that are
// valid, empty values for unset ones; HOME is always the account's.
TEST(Environment, OnlyPathAndValidPreservedNamesAreCaptured) {
  WriteFile("/usr/local/bin/php", ReadFile(std::string(kFakes) + "/php"), 0755, 0, 0);
  struct Case {
    std::string preserve;
    std::vector<std::string> environment;
    std::vector<std::string> childEnvironment;  // sorted
  };
  const std::vector<Case> cases = {
      {"HOME,,LANG ,X-Y,_A1",
       {"PATH=/usr/bin:/bin", "HOME=/home/sitekeep", "LANG=C.UTF-8", "X-Y=z", "_A1=one", "SECRET=s"},
       {"HOME=/home/alice", "PATH=/usr/bin:/bin", "_A1=one"}},
      {"LANG,UNSET,PATH,LANG", {"LANG=C.UTF-8", "SECRET=s"},
       {"HOME=/home/alice", "LANG=C.UTF-8", "PATH=", "UNSET="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preserve);
    Invocation invocation;
    invocation.args = {"-user", "alice", "-operation", "run-wp-cli", "-work-dir", "/home/alice",
                       "-php-max-execution-time", "0", "-preserve-environment", c.preserve,
                       "--", "cli", "version"};
    invocation.environment = c.environment;
    Outcome outcome = RunTarnwick(invocation);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    std::string recorded = ReadFile(std::string(kControl) + "/php.env");
    std::vector<std::string> received;
    for (size_t start = 0, end; start < recorded.size(); start = end + 1) {
      end = recorded.find('\0', start);
      received.push_back(recorded.substr(start, end - start));
    }
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, c.childEnvironment);
  }
}

// No lookup of the user database, each of which runs as root and may load
// any name-service module, sees the caller's variables; the caller check
// still comes first.
TEST(Environment, NoUserDatabaseLookupSeesTheCallersVariables) {
  WriteFile("/usr/lib/libnss_envspy.so.2", ReadFile(std::string(kFakes) + "/libnss_envspy.so.2"),
            0755, 0, 0);
  WriteFile("/etc/nsswitch.conf", "passwd: envspy files\ngroup: files\n", 0644, 0, 0);
  const std::string log = std::string(kControl) + "/nss.log";
  struct Case {
    std::string caller;
    std::string err;
    std::string lookups;
  };
  const std::vector<Case> cases = {
      {"sitekeep", "", "getpwuid\ngetpwnam\n"},
      {"outsider", ErrorLine("PermissionsDenied", "current user is not the sitekeep"),
       "getpwuid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    Invocation invocation;
    invocation.caller = c.caller;
    invocation.args = {"-user", "alice", "-operation", "is-exist", "-path", "/home/alice",
                       "-preserve-environment", "SPY"};
    invocation.environment = {"PATH=/usr/bin:/bin", "SPY=seen"};
    Outcome outcome = RunTarnwick(invocation);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, c.err.empty() ? 0 : 42);
    EXPECT_EQ(ReadFile(log), c.lookups);
    unlink(log.c_str());
  }
}

}  // namespace
}  // namespace tarnwick::blackbox
