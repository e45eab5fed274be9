/*
 * Black-box tests of the run-wp-cli operation. A fake php is copied over /usr/local/bin/php and
 * records, in files named kControl/php.<what>, its argument vector, environment, ids, descriptors,
 * working directory, session and signal masks. The tests compare those records, and tarnwick's own
 * output and status, with exact expectations. A php.conf control file written by InstallFakePhp
 * scripts what the fake does: echo input, print, exit, signal, sleep, ignore a signal, linger,
 * fork, or stop its parent. The WpCli fixture creates alice's site and installs a plain fake
 * before each test. WpCliLeftovers also kills alice's sandbox processes at teardown. Every failure
 * expects one error line and status 42.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace tarnwick::blackbox {
namespace {

using Texts = std::vector<std::string>;

const std::string kSite = "/home/alice/public_html";
const std::string kPhp = "/usr/local/bin/php";
// The -r code that PHP receives immediately after "-r" in every composed vector.
const std::string kLoader =
    "require '/usr/local/cpanel/3rdparty/sitekeep/plib/vendor/wp-cli/sitekeep-wp-cli.php';";
const std::string kFailed = "FailedToExecuteWpCliCommand";

// What the fake program named name recorded on its last start.
std::string Recorded(std::string_view what, std::string_view name = "php") {
  // For example, Recorded("argv") reads kControl/php.argv, and Recorded("argv", "timeout") reads
  // kControl/timeout.argv.
  return ReadFile(std::string(kControl) + "/" + std::string(name) + "." + std::string(what));
}

// Splits a record made of NUL-terminated pieces. An empty piece, such as the "" argument, comes
// back as an empty string, and an empty record gives an empty list.
Texts RecordedList(std::string_view what, std::string_view name = "php") {
  std::string text = Recorded(what, name);
  Texts list;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// The argv record is written only by a fake that actually started under the name php.
bool PhpRan() { return Exists(std::string(kControl) + "/php.argv"); }

// The copy is root-owned, with the mode given. 0644 makes it impossible to execute. An empty
// control writes no php.conf.
void InstallFakePhp(std::string_view control = "", mode_t mode = 0755) {
  WriteFile(kPhp, ReadFile(std::string(kFakes) + "/php"), mode, 0, 0);
  if (!control.empty()) WriteFile(std::string(kControl) + "/php.conf", control, 0644, 0, 0);
}

// PHP's vector: the wrapper, what stands before "-r", the fixed settings,
// then the extra settings and the entry script's arguments.
Texts PhpVector(const Texts& wrapperOptions, const Texts& settings, const Texts& scriptArguments) {
  // For example, PhpVector({}, {"-d", "error_reporting=341"}, {"--path=" + kSite, "plugin",
  // "list"}) gives php, -r, the loader, the four fixed -d pairs, the reporting pair, --no-header,
  // --, --no-color, then the three script arguments.
  Texts vector = {kPhp};
  vector.insert(vector.end(), wrapperOptions.begin(), wrapperOptions.end());
  vector.insert(vector.end(), {"-r", kLoader, "-d", "safe_mode=off", "-d", "display_errors=on", "-d",
                               "opcache.enable_cli=off", "-d", "open_basedir="});
  vector.insert(vector.end(), settings.begin(), settings.end());
  vector.insert(vector.end(), {"--no-header", "--", "--no-color"});
  vector.insert(vector.end(), scriptArguments.begin(), scriptArguments.end());
  return vector;
}

// Takes head by value and appends rest to that copy.
Texts Prefixed(Texts head, const Texts& rest) {
  head.insert(head.end(), rest.begin(), rest.end());
  return head;
}

class WpCli : public testing::Test {
 protected:
  void SetUp() override {
    MakeDirectory(kSite);
    InstallFakePhp();
  }

  // run-wp-cli for alice in her site, with flags, "--" and passThrough.
  static Invocation Request(const Texts& flags, const Texts& passThrough = {"plugin", "list"}) {
    Invocation invocation;
    // Index 5 of args is always the work directory. ARelativeWorkDirIsResolvedAgainForTheChild
    // relies on that position.
    invocation.args = Prefixed({"-operation", "run-wp-cli", "-user", "alice", "-work-dir", kSite}, flags);
    invocation.args.emplace_back("--");
    invocation.args.insert(invocation.args.end(), passThrough.begin(), passThrough.end());
    return invocation;
  }
};

// With no flags, tarnwick adds error_reporting=341 and max_execution_time=60. A limit of 0 drops
// the time pair. A reference dir goes before -r as --ea-reference-dir=. An empty reporting value
// drops its pair. "+341" and "007" are passed on as written, not normalised.
TEST_F(WpCli, PhpGetsTheComposedVectorInEachShape) {
  const Texts scriptArguments = {"--path=" + kSite, "plugin", "list"};
  const Texts reporting = {"-d", "error_reporting=341"};
  struct Case {
    Texts flags;
    Texts expected;
  };
  const Case cases[] = {
      {{}, PhpVector({}, Prefixed(reporting, {"-d", "max_execution_time=60"}), scriptArguments)},
      {{"-php-max-execution-time", "0"}, PhpVector({}, reporting, scriptArguments)},
      {{"-php-max-execution-time", "0", "-ea-reference-dir", kSite},
       PhpVector({"--ea-reference-dir=" + kSite}, reporting, scriptArguments)},
      {{"-ea-reference-dir", "/", "-php-max-execution-time", "15"},
       PhpVector({"--ea-reference-dir=/"}, Prefixed(reporting, {"-d", "max_execution_time=15"}),
                 scriptArguments)},
      // Empty: no pair at all, and no validation.
      {{"-php-error-reporting", "", "-php-max-execution-time", "0"}, PhpVector({}, {}, scriptArguments)},
      {{"-php-error-reporting", "+341", "-php-max-execution-time", "0"},
       PhpVector({}, {"-d", "error_reporting=+341"}, scriptArguments)},
      {{"-php-error-reporting", "007", "-php-max-execution-time", "0"},
       PhpVector({}, {"-d", "error_reporting=007"}, scriptArguments)},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunTarnwick(Request(c.flags));
    EXPECT_EQ(outcome.err, "") << testing::PrintToString(c.flags);
    EXPECT_EQ(outcome.status, 0) << testing::PrintToString(c.flags);
    EXPECT_EQ(RecordedList("argv"), c.expected) << testing::PrintToString(c.flags);
  }
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// alice's uid, used to find and kill what her runs leave behind.
constexpr uid_t kAliceUid = 1001;

// What a run leaves behind must not outlive the test either.
class WpCliLeftovers : public WpCli {
 protected:
  void TearDown() override { KillSandboxProcessesOf(kAliceUid); }
};

TEST_F(WpCli, TheTimeLimiterGetsTheLimitAheadOfPhp) {
  // The fake, bound over the limiter, records the limiter's own vector.
  const std::string limiter = "/usr/bin/timeout";
  // With the fake bound over /usr/bin/timeout, the limiter's vector is recorded under the name
  // timeout, and php itself is never started.
  ASSERT_EQ(mount((std::string(kFakes) + "/php").c_str(), limiter.c_str(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  struct Case {
    Texts flags;
    Texts expected;
  };
  const Case cases[] = {
      {{},
       Prefixed({limiter, "--kill-after=5", "--", "60"},
                PhpVector({}, {"-d", "error_reporting=341", "-d", "max_execution_time=60"},
                          {"--path=" + kSite, "plugin", "list"}))},
      // A negative limit reaches both as it stands.
      {{"-php-max-execution-time", "-5", "-ea-reference-dir", "/"},
       Prefixed({limiter, "--kill-after=5", "--", "-5"},
                PhpVector({"--ea-reference-dir=/"},
                          {"-d", "error_reporting=341", "-d", "max_execution_time=-5"},
                          {"--path=" + kSite, "plugin", "list"}))},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunTarnwick(Request(c.flags));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(RecordedList("argv", "timeout"), c.expected);
  }
  // Holds for both cases, because the fake standing in as the limiter does not run its command.
  EXPECT_FALSE(PhpRan());
  umount2(limiter.c_str(), MNT_DETACH);
}

TEST_F(WpCli, PassThroughArgumentsArriveOneEachAndUnchanged) {
  // A lone empty argument, and a mix of a space, a second "--", an empty word and "$HOME". All of
  // these must reach PHP verbatim after --path=, with no shell expansion and no extra separator
  // consumed.
  const Texts cases[] = {
      {""},
      {"eval", "echo 'a b';", "--", "", "--skip-plugins", "$HOME"},
  };
  for (const Texts& passThrough : cases) {
    Outcome outcome = RunTarnwick(Request({"-php-max-execution-time", "0"}, passThrough));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(RecordedList("argv"), PhpVector({}, {"-d", "error_reporting=341"},
                                              Prefixed({"--path=" + kSite}, passThrough)));
  }
}

TEST_F(WpCli, ASeparatorTakenAsTheWorkDirStillSeparates) {
  // Two levels are needed because the relative "--" is entered twice: once from /home/alice, then
  // again by the child, ending in /home/alice/--/--.
  MakeDirectory("/home/alice/--");
  MakeDirectory("/home/alice/--/--");
  Invocation invocation;
  invocation.cwd = "/home/alice";
  // No "--" follows the work dir. The value "--" is taken for -work-dir, and it still acts as the
  // separator before "core version".
  invocation.args = {"-operation", "run-wp-cli", "-user", "alice", "-php-max-execution-time", "0",
                     "-work-dir", "--", "core", "version"};
  Outcome outcome = RunTarnwick(invocation);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(RecordedList("argv"),
            PhpVector({}, {"-d", "error_reporting=341"}, {"--path=--", "core", "version"}));
  // Entered by the executor, then once more by the child, from there.
  EXPECT_EQ(Recorded("cwd"), "/home/alice/--/--");
}

TEST_F(WpCli, ARelativeWorkDirIsResolvedAgainForTheChild) {
  Invocation invocation = Request({"-php-max-execution-time", "0"});
  invocation.cwd = "/home/alice";
  invocation.args[5] = "public_html";

  // kSite exists, so the first chdir into /home/alice/public_html succeeds. The child's second
  // chdir, into kSite/public_html, then fails. The error names the path as given, and php never
  // starts.
  Outcome missing = RunTarnwick(invocation);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, ErrorLine(kFailed, "chdir public_html: no such file or directory"));
  EXPECT_EQ(missing.status, 42);
  EXPECT_FALSE(PhpRan());

  MakeDirectory(kSite + "/public_html");
  Outcome outcome = RunTarnwick(invocation);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(Recorded("cwd"), kSite + "/public_html");
  // --path carries the relative work dir as given, not its resolved form.
  EXPECT_EQ(RecordedList("argv"),
            PhpVector({}, {"-d", "error_reporting=341"}, {"--path=public_html", "plugin", "list"}));
}

TEST_F(WpCli, OnlyTheFirstInvalidParameterIsReported) {
  const Texts base = {"-operation", "run-wp-cli", "-user", "alice"};
  const Texts site = {"-work-dir", kSite};
  struct Case {
    Texts args;
    std::string err;
  };
  // Shows the order in which parameters are checked. Error reporting comes first, even before the
  // missing -work-dir; 12345678901234567890 is above 2^64 - 1. A missing work dir comes next. A
  // missing separator, or "--" with nothing after it, beats a relative reference dir, which is
  // checked last.
  const Case cases[] = {
      {Prefixed(base, {"-work-dir", kSite, "-php-error-reporting", "-1", "--", "x"}),
       ErrorLine("InvalidPhpErrorReporting", "value -1 must be at least 0")},
      {Prefixed(base, {"-work-dir", kSite, "-php-error-reporting", "E_ALL", "--", "x"}),
       ErrorLine("InvalidPhpErrorReporting", "value \"E_ALL\" is not a valid integer")},
      {Prefixed(base, {"-work-dir", kSite, "-php-error-reporting", "12345678901234567890", "--", "x"}),
       ErrorLine("InvalidPhpErrorReporting", "value \"12345678901234567890\" is not a valid integer")},
      // Even with -work-dir missing too.
      {Prefixed(base, {"-php-error-reporting", "E_ALL", "--", "x"}),
       ErrorLine("InvalidPhpErrorReporting", "value \"E_ALL\" is not a valid integer")},
      {Prefixed(base, {"--", "x"}),
       ErrorLine("ParameterRequired", "-work-dir parameter is required for the operation \"run-wp-cli\"")},
      // Words after the flags are no separator; and it beats a bad reference dir.
      {Prefixed(base, {"-work-dir", kSite, "-ea-reference-dir", "public_html", "plugin", "list"}),
       ErrorLine("FailedToComposeArgumentsForWpCli",
                 "arguments must be provided after the '--' separator")},
      {Prefixed(base, {"-work-dir", kSite, "plugin", "--"}),
       ErrorLine("FailedToComposeArgumentsForWpCli",
                 "arguments must be provided after the '--' separator, empty arguments are not allowed")},
      {Prefixed(base, {"-work-dir", kSite, "-ea-reference-dir", "public_html", "--", "x"}),
       ErrorLine("InvalidPhpReferenceDir", "value \"public_html\" must be an absolute path")},
  };
  for (const Case& c : cases) {
    Invocation invocation;
    invocation.args = c.args;
    Outcome outcome = RunTarnwick(invocation);
    EXPECT_EQ(outcome.out, "") << testing::PrintToString(c.args);
    EXPECT_EQ(outcome.err, c.err) << testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, 42) << testing::PrintToString(c.args);
  }
  // Holds because the fake's argv record has not been written by any run in this test.
  EXPECT_FALSE(PhpRan());
}

TEST_F(WpCli, TheChildSeesPathThePreservedVariablesAndTheAccountsHome) {
  Invocation plain = Request({});
  // Only PATH survives from the caller's environment. HOME is replaced with the account's home,
  // and SECRET is dropped.
  plain.environment = {"PATH=/usr/bin:/bin", "HOME=/tmp/caller", "SECRET=x"};
  ASSERT_EQ(RunTarnwick(plain).status, 0);
  EXPECT_EQ(RecordedList("env"), (Texts{"PATH=/usr/bin:/bin", "HOME=/home/alice"}));

  Invocation preserving = Request({"-preserve-environment", "HOME,LANG,UNSET_ONE"});
  preserving.environment = {"PATH=/usr/bin:/bin", "HOME=/tmp/caller", "LANG=C.UTF-8", "SECRET=x"};
  ASSERT_EQ(RunTarnwick(preserving).status, 0);
  Texts environment = RecordedList("env");
  ASSERT_FALSE(environment.empty());
  // HOME comes last and still names the account's home, even though HOME is on the preserve list.
  // The caller's HOME is overridden.
  EXPECT_EQ(environment.back(), "HOME=/home/alice");
  std::sort(environment.begin(), environment.end());
  EXPECT_EQ(environment,
            (Texts{"HOME=/home/alice", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "UNSET_ONE="}));
}

TEST_F(WpCli, TheChildSharesTheStandardStreamsAndItsFailureEndsIn42) {
  struct Case {
    std::string control;
    std::string input;
    std::string out;
    std::string err;
    int status;
  };
  // The fake echoes input, prints, exits, or raises a signal. Its own output comes through
  // unchanged. Any failure appends tarnwick's error line after the child's standard error and ends
  // with status 42, whatever the child's code or signal.
  const Case cases[] = {
      {"cat\n", "input for wp\n", "input for wp\n", "", 0},
      {"stdout wp output\nstderr wp warning\nexit 1\n", "", "wp output\n",
       "wp warning\n" + ErrorLine(kFailed, "exit status 1"), 42},
      {"stdout partial\nsignal 9\n", "", "partial\n", ErrorLine(kFailed, "signal: killed"), 42},
      {"signal 15\n", "", "", ErrorLine(kFailed, "signal: terminated"), 42},
  };
  for (const Case& c : cases) {
    InstallFakePhp(c.control);
    // Limit 0 runs PHP directly, and 60 runs it through the limiter. Both must give the same
    // result.
    for (const char* limit : {"0", "60"}) {
      Invocation invocation = Request({"-php-max-execution-time", limit});
      invocation.input = c.input;
      Outcome outcome = RunTarnwick(invocation);
      EXPECT_EQ(outcome.out, c.out) << c.control << limit;
      EXPECT_EQ(outcome.err, c.err) << c.control << limit;
      EXPECT_EQ(outcome.status, c.status) << c.control << limit;
    }
  }
}

TEST_F(WpCli, APhpThatCannotBeStartedIsReportedAsSuch) {
  // Mode 0644 makes the exec fail with EACCES. The missing file below fails with ENOENT. Both are
  // reported with a "fork/exec" prefix.
  InstallFakePhp("", 0644);
  Outcome notExecutable = RunTarnwick(Request({"-php-max-execution-time", "0"}));
  EXPECT_EQ(notExecutable.out, "");
  EXPECT_EQ(notExecutable.err, ErrorLine(kFailed, "fork/exec /usr/local/bin/php: permission denied"));
  EXPECT_EQ(notExecutable.status, 42);

  ASSERT_EQ(unlink(kPhp.c_str()), 0);
  Outcome missing = RunTarnwick(Request({"-php-max-execution-time", "0"}));
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, ErrorLine(kFailed, "fork/exec /usr/local/bin/php: no such file or directory"));
  EXPECT_EQ(missing.status, 42);
}

TEST_F(WpCli, TheChildRunsAsTheAccountWithOnlyTheStandardDescriptors) {
  for (const char* limit : {"0", "60"}) {
    Invocation invocation;
    // carol is a member of further groups.
    invocation.args = {"-operation", "run-wp-cli", "-user", "carol", "-work-dir", "/home/carol",
                       "-php-max-execution-time", limit, "--", "cli", "info"};
    // A descriptor the harness leaves open without close-on-exec. The fds record shows that only
    // 0, 1 and 2 reach PHP.
    invocation.leakedDescriptor = 7;
    ASSERT_EQ(RunTarnwick(invocation).status, 0) << limit;
    EXPECT_EQ(Recorded("ids"), "uid 1003 1003 1003\ngid 1003 1003 1003\ngroups 1003\n") << limit;
    EXPECT_EQ(Recorded("fds"), "0 1 2\n") << limit;
    EXPECT_EQ(Recorded("cwd"), "/home/carol") << limit;
  }
}

// jail runs as root and may open descriptors without close-on-exec after
// start-up; this one is a root-only file.
TEST_F(WpCli, ADescriptorLiblveLeavesOpenDoesNotReachPhp) {
  WriteFile("/root/secret", "root only", 0600, 0, 0);
  // The fake lve library is told to open /root/secret. The test reports a failure if the fake's
  // log shows "leak failed".
  InstallFakeLve("liblve", "leak=/root/secret\n");
  for (const char* limit : {"0", "60"}) {
    Outcome outcome = RunTarnwick(Request({"-cagefs", "-php-max-execution-time", limit}));
    EXPECT_EQ(outcome.err, "") << limit;
    EXPECT_EQ(outcome.status, 0) << limit;
    EXPECT_EQ(Recorded("fds"), "0 1 2\n") << limit;
  }
  EXPECT_EQ(FakeLveLog().find("leak failed"), std::string::npos) << FakeLveLog();
}

// Started from a terminal, tarnwick must not hand its session to the
// account's code: with the terminal as its own, that code could push input
// into the caller's shell (TIOCSTI).
TEST_F(WpCli, PhpRunsInASessionOfItsOwnWithoutTheCallersTerminal) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << std::strerror(errno);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string side = ptsname(terminal);
  // uid 990 gets the pty's other side, so that the started process can open it.
  ASSERT_EQ(chown(side.c_str(), 990, 990), 0) << std::strerror(errno);

  for (const char* limit : {"0", "60"}) {
    Invocation invocation = Request({"-php-max-execution-time", limit});
    // The caller leads a session whose controlling terminal is the pty.
    invocation.prepare = [&side] {
      // After setsid, the started process leads a new session whose id is its own pid. Taking the
      // pty as its controlling terminal requires being a session leader first. Any failure ends
      // the process with status 125.
      if (setsid() < 0) _exit(125);
      const int opened = open(side.c_str(), O_RDWR | O_CLOEXEC);
      if (opened < 0 || ioctl(opened, TIOCSCTTY, 0) != 0) _exit(125);
    };
    Running running = StartTarnwick(invocation);
    // Equals the caller's session id because of the setsid in prepare.
    const pid_t callerSession = running.pid;
    Outcome outcome = FinishTarnwick(running);
    EXPECT_EQ(outcome.err, "") << limit;
    ASSERT_EQ(outcome.status, 0) << limit;
    const std::string session = Recorded("session");
    int sid = -1;
    ASSERT_EQ(std::sscanf(session.c_str(), "sid %d", &sid), 1) << session;
    EXPECT_NE(sid, callerSession) << limit;
    // ENXIO on the tty line shows that PHP has no controlling terminal.
    EXPECT_TRUE(session.ends_with("\ntty No such device or address\n")) << session;
  }
  close(terminal);
}

TEST_F(WpCli, TheTimeLimiterEndsAPhpThatRunsTooLong) {
  // The fake sleeps past the 1-second limit. The limiter ends it with status 124 before its output
  // line is printed.
  InstallFakePhp("sleep 30\nstdout survived the limit\n");
  Invocation invocation = Request({"-php-max-execution-time", "1"});
  Outcome outcome = RunTarnwick(invocation);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, ErrorLine(kFailed, "exit status 124"));
  EXPECT_EQ(outcome.status, 42);

  // The limiter refuses a negative limit with a status of its own.
  InstallFakePhp();
  Outcome negative = RunTarnwick(Request({"-php-max-execution-time", "-5"}));
  EXPECT_EQ(negative.out, "");
  // Compared with ends_with because the limiter's own message comes before the error line.
  EXPECT_TRUE(negative.err.ends_with(ErrorLine(kFailed, "exit status 125"))) << negative.err;
  EXPECT_EQ(negative.status, 42);
}

// Signals a caller ignored or blocked survive exec; none may reach PHP.
TEST_F(WpCli, PhpStartsWithEverySignalAtItsDefault) {
  auto carelessRequest = [](const char* limit) {
    Invocation invocation = Request({"-php-max-execution-time", limit});
    // SIGTERM and SIGINT are both ignored and blocked. A caller that does this would also keep the
    // limiter's SIGTERM from reaching PHP.
    invocation.ignoredSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD};
    invocation.blockedSignals = {SIGTERM, SIGINT, SIGALRM, SIGUSR1};
    return invocation;
  };
  Outcome outcome = RunTarnwick(carelessRequest("0"));
  // With SIGCHLD left ignored the wait would fail although PHP succeeded.
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  const std::string signals = Recorded("signals");
  unsigned long long blocked = ~0ULL, ignored = ~0ULL;
  // The fake records the SigBlk and SigIgn masks in hexadecimal.
  ASSERT_EQ(std::sscanf(signals.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2) << signals;
  EXPECT_EQ(blocked, 0U) << signals;
  // Bit n-1 stands for signal n. glibc's posix_spawn itself leaves its two
  // reserved signals, 32 and 33, ignored; a glibc program sets handlers of
  // its own before it uses them.
  const unsigned long long reserved = (1ULL << 31) | (1ULL << 32);
  EXPECT_EQ(ignored & ~reserved, 0U) << signals;

  // Otherwise the limiter's SIGTERM would never reach PHP.
  InstallFakePhp("sleep 30\nstdout survived the limit\n");
  // Exit status 124 shows that the limiter's SIGTERM reached a PHP whose caller ignored and
  // blocked it.
  Outcome limited = RunTarnwick(carelessRequest("1"));
  EXPECT_EQ(limited.out, "");
  EXPECT_EQ(limited.err, ErrorLine(kFailed, "exit status 124"));
  EXPECT_EQ(limited.status, 42);
}

// The limiter's SIGKILL follows its SIGTERM after a grace of 5 s, and the
// run is reported as one that the limiter ended.
TEST_F(WpCliLeftovers, PhpThatIgnoresSigtermEndsWithinTheLimitAndTheGrace) {
  // The fake ignores SIGTERM (15), so only the later SIGKILL ends it.
  InstallFakePhp("ignore 15\nsleep 30\nstdout survived the limit\n");
  const auto start = Clock::now();
  Outcome outcome = RunTarnwick(Request({"-php-max-execution-time", "2"}));
  const double took = SecondsSince(start);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, ErrorLine(kFailed, "exit status 124"));
  EXPECT_EQ(outcome.status, 42);
  // 2 s of limit plus 5 s of grace gives at least 7 s. The 2-second margin allows for start-up and
  // reaping.
  EXPECT_GE(took, 2.0 + 5.0);
  EXPECT_LT(took, 2.0 + 5.0 + 2.0);
  // Checks that no process running as alice survives in the sandbox.
  EXPECT_EQ(SandboxProcessesOf(kAliceUid), std::vector<pid_t>{});
}

// A child that left PHP's session and ignores what a session's end sends
// is ended with the run, with the limiter and without: it never writes
// into the caller's output, and the caller's read ends with the run.
TEST_F(WpCliLeftovers, NothingPhpLeavesBehindOutlivesTheRun) {
  // The fake leaves a process that writes 3 s later. Finishing in under 2 s with only "done\n"
  // shows that the process was ended, and that it did not keep the caller's output open.
  InstallFakePhp("linger 3 written after the run\nstdout done\n");
  for (const char* limit : {"0", "60"}) {
    const auto start = Clock::now();
    Outcome outcome = RunTarnwick(Request({"-php-max-execution-time", limit}));
    EXPECT_LT(SecondsSince(start), 2.0) << limit;
    EXPECT_EQ(outcome.out, "done\n") << limit;
    EXPECT_EQ(outcome.err, "") << limit;
    EXPECT_EQ(outcome.status, 0) << limit;
    EXPECT_EQ(SandboxProcessesOf(kAliceUid), std::vector<pid_t>{}) << limit;
  }
}

// Even processes that fork as fast as they can are all ended; the
// account's limit on processes keeps the storm to the machine's measure.
TEST_F(WpCliLeftovers, AForkStormThatPhpLeavesIsEndedToo) {
  InstallFakePhp("storm\nsleep 1\nstdout done\n");
  Invocation invocation = Request({"-php-max-execution-time", "0"});
  invocation.prepare = [] {
    // Applies to the started process before it runs, capping processes per user at 200, so the
    // storm stays bounded.
    const rlimit processes{200, 200};
    if (setrlimit(RLIMIT_NPROC, &processes) != 0) _exit(125);
  };
  const auto start = Clock::now();
  Outcome outcome = RunTarnwick(invocation);
  // The run has to end the storm within 30 s.
  EXPECT_LT(SecondsSince(start), 30.0);
  EXPECT_EQ(outcome.out, "done\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(SandboxProcessesOf(kAliceUid), std::vector<pid_t>{});
}

// PHP stops the process that started it, the account's; the caller's
// SIGKILL of the process it started still ends the whole request at once.
TEST_F(WpCliLeftovers, PhpThatStopsItsParentCannotHoldTheRequest) {
  // The fake stops its parent, then sleeps for 30 s.
  InstallFakePhp("stopparent\nsleep 30\nstdout survived the kill\n");
  Running running = StartTarnwick(Request({"-php-max-execution-time", "0"}));
  // The stopped process: the account's, or on a single process tarnwick.
  bool stopped = false;
  // Polls every 5 ms, up to 6000 times, or about 30 s, until tarnwick or one of its children is
  // seen stopped.
  for (int i = 0; i < 6000 && !stopped; ++i) {
    std::vector<pid_t> candidates = ChildrenOf(running.pid);
    candidates.push_back(running.pid);
    for (pid_t pid : candidates) stopped = stopped || IsStopped(pid);
    if (!stopped) usleep(5000);
  }
  ASSERT_TRUE(stopped);
  // Sends SIGKILL as the sitekeep user. The return is 0 or an errno. If it fails, the direct kill
  // below still ends the process, so the test does not hang.
  const int refused = SignalAs("sitekeep", running.pid, SIGKILL);
  EXPECT_EQ(refused, 0) << std::strerror(refused);
  if (refused != 0) kill(running.pid, SIGKILL);
  const auto start = Clock::now();
  Outcome outcome = FinishTarnwick(running);
  // The whole request must end within 1 s of the kill, even with a stopped process in it.
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 128 + SIGKILL);
  // Waits until no sandbox process of alice remains, and expects the list of survivors to be
  // empty.
  EXPECT_EQ(AwaitNoSandboxProcessesOf(kAliceUid), std::vector<pid_t>{});
}

}  // namespace
}  // namespace tarnwick::blackbox
