// Vetting the run-as account, entering its LVE and CageFS, and the switch to
// its identity.

#include <linux/securebits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

// What the fake liblve logs: its loading, each call, and the identity at
// exit.
constexpr std::string_view kLoaded = "loaded\n";
constexpr std::string_view kInit = "init_lve\n";
constexpr std::string_view kEnter = "lve_enter_flags id=1001 cookie=0 flags=4 valid=1\n";
constexpr std::string_view kDestroy = "destroy_lve valid=1\n";
constexpr std::string_view kJail = "jail name=alice uid=1001 buffer_zero=1\n";
// The caller's identity as tarnwick starts: sitekeep with root in effect.
constexpr std::string_view kUnchanged = "exit uid=990,0,0 gid=990,990,990 groups=990 1100\n";
constexpr std::string_view kAlice = "exit uid=1001,1001,1001 gid=1001,1001,1001 groups=1001\n";

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

// Refused accounts never reach the confinement: the library is not loaded.
TEST(Impersonation, RefusedAccountsAreStoppedBeforeAnyChange) {
  InstallFakeLve("liblve");
  // Ids alone refuse these two; their account files are not consulted.
  ASSERT_EQ(unlink("/var/cpanel/users/toor"), 0);
  ASSERT_EQ(unlink("/var/cpanel/users/gzero"), 0);
  // Its account file would be /etc/passwd, which opens.
  const std::string climber = "../../../etc/passwd";
  WriteFile("/etc/passwd", ReadFile("/etc/passwd") + climber + ":x:1020:1020::/home/alice:/bin/sh\n",
            0644, 0, 0);
  auto notPanel = [](std::string_view name) {
    std::string user(name);
    return ErrorLine("CpanelUserNotFound", "failed to find user " + user +
                                               " in /var/cpanel/users: open /var/cpanel/users/" +
                                               user + ": no such file or directory");
  };
  struct Case {
    std::string user;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"nosuch", ErrorLine("FailedToImpersonateIntoUser",
                           "failed to lookup user nosuch: user: unknown user nosuch")},
      {"Alice", ErrorLine("FailedToImpersonateIntoUser",
                          "failed to lookup user Alice: user: unknown user Alice")},
      {"toor", ErrorLine("CommandCannotBeRunAsRootUser",
                         "command cannot be run as user toor (UID=0, GID=0)")},
      {"gzero", ErrorLine("CommandCannotBeRunAsRootUser",
                          "command cannot be run as user gzero (UID=1004, GID=0)")},
      {"sysacct", notPanel("sysacct")},
      {"outsider", notPanel("outsider")},
      {climber, ErrorLine("CpanelUserNotFound", "failed to find user " + climber +
                                                    " in /var/cpanel/users: the login name contains \"/\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Outcome outcome =
        RunTarnwick({"-cagefs", "-user", c.user, "-operation", "is-exist", "-path", "/"});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.status, 42);
  }
  EXPECT_EQ(FakeLveLog(), "");
}

// The kernel's own view after the switch: the account's uid and gid in all
// slots, its gid as the only group (carol has two more), no capabilities.
TEST(Impersonation, SwitchLeavesExactlyTheAccountsIdentity) {
  // The account file only has to open, whatever it is.
  ASSERT_EQ(chmod("/var/cpanel/users/carol", 0), 0);
  ASSERT_EQ(unlink("/var/cpanel/users/bob"), 0);
  MakeDirectory("/var/cpanel/users/bob", 0700, 0, 0);

  struct Case {
    std::string user;
    std::string id;
  };
  for (const Case& c : std::vector<Case>{{"carol", "1003"}, {"bob", "1002"}}) {
    SCOPED_TRACE(c.user);
    Outcome outcome =
        RunTarnwick({"--user=" + c.user, "-operation", "read-file", "-path", "/proc/self/status"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> identity;
    for (std::string_view key : {"Uid:", "Gid:", "Groups:", "CapPrm:", "CapEff:"}) {
      identity.push_back(StatusLine(outcome.out, key));
    }
    const std::string four = c.id + "\t" + c.id + "\t" + c.id + "\t" + c.id;
    EXPECT_EQ(identity, (std::vector<std::string>{
                            "Uid:\t" + four,
                            "Gid:\t" + four,
                            "Groups:\t" + c.id + " ",
                            "CapPrm:\t0000000000000000",
                            "CapEff:\t0000000000000000",
                        }));
  }
}

// A caller started with the securebit no_setuid_fixup would keep root's
// capabilities through the switch and pass every permission check.
TEST(Impersonation, NoCapabilitySurvivesTheCallersSecurebits) {
  WriteFile("/root/secret", "root only", 0600, 0, 0);
  MakeDirectory("/srv/root-only", 0755, 0, 0);
  auto withSecurebits = [](std::vector<std::string> args, std::string input = "") {
    Invocation invocation;
    invocation.args = std::move(args);
    invocation.input = std::move(input);
    invocation.securebits = SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED;
    return invocation;
  };

  Outcome status = RunTarnwick(
      withSecurebits({"-user", "alice", "-operation", "read-file", "-path", "/proc/self/status"}));
  EXPECT_EQ(status.err, "");
  EXPECT_EQ(status.status, 0);
  std::vector<std::string> sets;
  for (std::string_view key : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
    sets.push_back(StatusLine(status.out, key));
  }
  EXPECT_EQ(sets, (std::vector<std::string>{"CapInh:\t0000000000000000", "CapPrm:\t0000000000000000",
                                            "CapEff:\t0000000000000000", "CapAmb:\t0000000000000000"}));

  Outcome read = RunTarnwick(
      withSecurebits({"-user", "alice", "-operation", "read-file", "-path", "/root/secret"}));
  EXPECT_EQ(read.out, "");
  EXPECT_EQ(read.err, ErrorLine("FailedToOpenFile", "open /root/secret: permission denied"));
  EXPECT_EQ(read.status, 42);

  Outcome create = RunTarnwick(withSecurebits(
      {"-user", "alice", "-operation", "create-file", "-path", "/srv/root-only/planted"}, "planted"));
  EXPECT_EQ(MaskClock(create.err),
            ErrorLine("FailedToCreateTemporaryFile",
                      "open /srv/root-only/.temp.N.planted: permission denied"));
  EXPECT_EQ(create.status, 42);
  EXPECT_EQ(ListDirectory("/srv/root-only"), std::vector<std::string>{});
}

// Entries longer than the first lookup buffer are read whole, for the
// caller and for the account.
TEST(Impersonation, LongUserDatabaseEntries) {
  std::string passwd = ReadFile("/etc/passwd");
  for (std::string comment : {"sitekeep service", "Alice Example,,,"}) {
    size_t at = passwd.find(":" + comment + ":");
    ASSERT_NE(at, std::string::npos) << comment;
    passwd.replace(at + 1, comment.size(), std::string(5000, 'x'));
  }
  WriteFile("/etc/passwd", passwd, 0644, 0, 0);
  Outcome outcome = RunTarnwick({"-user", "alice", "-operation", "is-exist", "-path", "/home/alice"});
  EXPECT_EQ(outcome.out, "1\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Every outcome of the LVE and CageFS entry for alice, as the fake liblve
// is told to behave.
TEST(Confinement, EachLibraryOutcome) {
  const std::string passwd = ReadFile("/etc/passwd");
  const std::string library = FakeLvePath();
  const std::string notEntered =
      ErrorLine("FailedToImpersonateIntoUser", "failed to enter CageFS for uid 1001");
  struct Case {
    std::string variant;
    std::string control;
    std::string out;
    std::string err;  // process ids masked
    int status;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"", "", "",
       "unable to load liblve: liblve.so.0: cannot open shared object file: No such file or "
       "directory\n",
       1, ""},
      {"liblve-no-enter", "", "",
       "liblve load problem: " + library + ": undefined symbol: lve_enter_flags\n", 1,
       concat({kLoaded, kUnchanged})},
      {"liblve-no-init", "", "", "liblve load problem: " + library + ": undefined symbol: init_lve\n",
       1, concat({kLoaded, kUnchanged})},
      {"liblve", "init=null\n", "", "Unable to initialize LVE\n", 1,
       concat({kLoaded, kInit, kUnchanged})},
      {"liblve", "enter=-1\n", "", "Process N already inside LVE[1001]\n", 1,
       concat({kLoaded, kInit, kEnter, kUnchanged})},
      {"liblve", "enter=3\n", "", "Moving process N to LVE[1001] wasn't completed\n", 1,
       concat({kLoaded, kInit, kEnter, kUnchanged})},
      // This one line has no newline.
      {"liblve-no-destroy", "", "",
       "liblve load problem: " + library + ": undefined symbol: destroy_lve", 1,
       concat({kLoaded, kInit, kEnter, kUnchanged})},
      {"liblve-no-jail", "", "", "liblve load problem: " + library + ": undefined symbol: jail\n", 1,
       concat({kLoaded, kInit, kEnter, kDestroy, kUnchanged})},
      {"liblve", "jail=0\n", "",
       ErrorLine("FailedToImpersonateIntoUser",
                 "CageFS is disabled for uid 1001: cage was not entered"),
       42, concat({kLoaded, kInit, kEnter, kDestroy, kJail, kUnchanged})},
      // 2 from jail is a failure, not "disabled".
      {"liblve", "jail=2\njail_message=no cage for you\n", "",
       "Moving process N into CageFS[1001] hasn't been completed: no cage for you\n" + notEntered,
       42, concat({kLoaded, kInit, kEnter, kDestroy, kJail, kUnchanged})},
      // The account vanished between the vetting and jail: jail is not called.
      {"liblve", "vanish=1\n", "",
       "Moving process N into CageFS[1001] hasn't been completed: user with uid 1001 not found\n" +
           notEntered,
       42, concat({kLoaded, kInit, kEnter, kDestroy, kUnchanged})},
      {"liblve", "jail=1\n", "1\n", "", 0,
       concat({kLoaded, kInit, kEnter, kDestroy, kJail, kAlice})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant + " " + c.control);
    InstallFakeLve(c.variant, c.control);
    Outcome outcome =
        RunTarnwick({"-cagefs", "-user", "alice", "-operation", "is-exist", "-path", "/home/alice"});
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(MaskPids(outcome.err), c.err);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(FakeLveLog(), c.log);
    WriteFile("/etc/passwd", passwd, 0644, 0, 0);
  }
}

// Only a true -cagefs loads the library at all.
TEST(Confinement, OnlyATrueCageFsFlagLoadsTheLibrary) {
  struct Case {
    std::vector<std::string> flag;
    bool entered;
  };
  const std::vector<Case> cases = {
      {{"-cagefs"}, true},     {{"--cagefs=True"}, true}, {{"-cagefs=t"}, true},
      {{}, false},             {{"-cagefs=0"}, false},    {{"--cagefs=FALSE"}, false},
  };
  const std::string entered = concat({kLoaded, kInit, kEnter, kDestroy, kJail, kAlice});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.flag));
    InstallFakeLve("liblve");
    std::vector<std::string> args = c.flag;
    args.insert(args.end(), {"-user", "alice", "-operation", "is-exist", "-path", "/home/alice"});
    Outcome outcome = RunTarnwick(args);
    EXPECT_EQ(outcome.out, "1\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(FakeLveLog(), c.entered ? entered : "");
  }
}

}  // namespace
}  // namespace tarnwick::blackbox
