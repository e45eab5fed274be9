#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

// What a tree holds: per path its type, mode, owner, and the content (or
// link target) of what is not a directory. Times and the sizes of
// directories are left out: they change with the entries, which are
// compared one by one.
using Snapshot = std::map<std::string, std::string>;

void snapshotInto(const std::string& path, Snapshot& into) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return;
  std::string facts = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + ":" +
                      std::to_string(status.st_gid);
  if (!S_ISDIR(status.st_mode)) facts += " " + std::to_string(status.st_size);
  if (S_ISREG(status.st_mode)) facts += " " + ReadFile(path);
  if (S_ISLNK(status.st_mode)) {
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length > 0) facts.append(" -> ").append(target, static_cast<size_t>(length));
  }
  into[path] = facts;
  if (S_ISDIR(status.st_mode)) {
    for (const std::string& name : ListDirectory(path)) snapshotInto(path + "/" + name, into);
  }
}

// The homes, root's home and the panel's account files: where a request
// that goes astray would leave a trace.
Snapshot takeSnapshot() {
  Snapshot snapshot;
  for (const char* root : {"/home", "/root", "/var/cpanel"}) snapshotInto(root, snapshot);
  return snapshot;
}

bool isAtOrBelow(const std::string& path, const std::string& top) {
  return path == top || (path.starts_with(top) && path[top.size()] == '/');
}

// Everything but the paths the request was about is as it was.
void expectUnchangedBut(const Snapshot& before, const Snapshot& after,
                        const std::vector<std::string>& requested) {
  auto allowed = [&requested](const std::string& path) {
    return std::any_of(requested.begin(), requested.end(),
                       [&path](const std::string& top) { return isAtOrBelow(path, top); });
  };
  for (const auto& [path, facts] : before) {
    if (allowed(path)) continue;
    auto now = after.find(path);
    if (now == after.end()) {
      ADD_FAILURE() << "gone: " << path;
    } else {
      EXPECT_EQ(now->second, facts) << "changed: " << path;
    }
  }
  for (const auto& [path, facts] : after) {
    if (!allowed(path) && !before.contains(path)) ADD_FAILURE() << "appeared: " << path;
  }
}

struct HostileCase {
  std::string what;
  Invocation invocation;
  std::string err;  // with the clock of temporary names masked
  int status;
  std::vector<std::string> changes;                 // the paths the request may change
  std::function<void()> check = [] {};  // what the request itself should have done
};

void runCases(const std::vector<HostileCase>& cases) {
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.what);
    const Snapshot before = takeSnapshot();
    Outcome outcome = RunTarnwick(hostile.invocation);
    EXPECT_EQ(MaskClock(outcome.err), hostile.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, hostile.status);
    expectUnchangedBut(before, takeSnapshot(), hostile.changes);
    hostile.check();
  }
}

Invocation withInput(Invocation invocation, std::string input) {
  invocation.input = std::move(input);
  return invocation;
}

const std::string kLongPath = Home(std::string(5000 - 12, 'p'));

TEST(HostilePaths, ALongPathFailsEveryOperationWithItsGenericCode) {
  const std::string tooLong = ": file name too long";
  runCases({
      {"read-file", AsAlice("read-file", kLongPath),
       ErrorLine("FailedToOpenFile", "open " + kLongPath + tooLong), 42, {}},
      {"list", AsAlice("list", kLongPath),
       ErrorLine("FailedToListDirectoryUnableToOpen", "open " + kLongPath + tooLong), 42, {}},
      {"is-exist", AsAlice("is-exist", kLongPath),
       ErrorLine("FailedToCheckFileOrDirectoryExistence", "open " + kLongPath + tooLong), 42, {}},
      {"file-mode", AsAlice("file-mode", kLongPath),
       ErrorLine("FailedToGetFileMode", "stat " + kLongPath + tooLong), 42, {}},
      {"file-size", AsAlice("file-size", kLongPath),
       ErrorLine("FailedToStatFileSize", "stat " + kLongPath + tooLong), 42, {}},
      {"chmod", AsAlice("chmod", kLongPath, {"-mode", "0600"}),
       ErrorLine("FailedToSetFileMode", "chmod " + kLongPath + tooLong), 42, {}},
      {"touch", AsAlice("touch", kLongPath),
       ErrorLine("FailedToChangeFileTimes", "utimensat " + kLongPath + tooLong), 42, {}},
      {"create-directory", AsAlice("create-directory", kLongPath),
       ErrorLine("FailedToCreateDirectory", "mkdir " + kLongPath + tooLong), 42, {}},
      {"remove", AsAlice("remove", kLongPath),
       ErrorLine("FailedToRemoveFileOrDirectory", "unlink " + kLongPath + tooLong), 42, {}},
      // The temporary's name is cut to 250 bytes and can be made; the
      // target's cannot even be looked at, its removal says why, and the
      // temporary goes again.
      {"create-file", withInput(AsAlice("create-file", kLongPath), "x"),
       ErrorLine("FailedToRemoveOriginalFile", "unlink " + kLongPath + tooLong), 42, {}},
  });
}

TEST(HostilePaths, NewlinesOddBytesAndLeadingDashesAreNamesLikeAnyOther) {
  const std::string directory = Home("names");
  MakeDirectory(directory);
  const std::string newline = directory + "/two\nlines";
  const std::string odd = directory + "/\xff\xfe\x80.txt";
  auto inDirectory = [&directory](Invocation invocation) {
    invocation.args.insert(invocation.args.end(), {"-work-dir", directory});
    return invocation;
  };
  runCases({
      {"a newline", withInput(AsAlice("create-file", newline), "nl"), "", 0, {newline},
       [&] { EXPECT_EQ(ReadFile(newline), "nl"); }},
      // The newline is escaped: the error stays one line.
      {"a newline in a message", AsAlice("read-file", Home("no\nsuch")),
       ErrorLine("UnableToReadFileFileNotFound",
                 "open /home/alice/no\\x0asuch: no such file or directory"),
       42, {}},
      {"bytes that are not UTF-8", withInput(AsAlice("create-file", odd), "odd"), "", 0, {odd},
       [&] { EXPECT_EQ(ReadFile(odd), "odd"); }},
      {"a leading dash", withInput(inDirectory(AsAlice("create-file", "-rf")), "dash"), "", 0,
       {directory + "/-rf"}, [&] { EXPECT_EQ(ReadFile(directory + "/-rf"), "dash"); }},
      {"the separator as a path", withInput(inDirectory(AsAlice("create-file", "--")), "sep"), "",
       0, {directory + "/--"}, [&] { EXPECT_EQ(ReadFile(directory + "/--"), "sep"); }},
      {"a lone dash, attached",
       withInput(inDirectory(AsAlice("create-file", "", {"-path=-"})), "one"), "", 0,
       {directory + "/-"}, [&] { EXPECT_EQ(ReadFile(directory + "/-"), "one"); }},
  });
  Outcome listed = RunAsAlice("list", directory);
  std::vector<std::string> names;
  for (size_t at = 0, end; (end = listed.out.find('\0', at)) != std::string::npos; at = end + 1) {
    names.push_back(listed.out.substr(at, end - at));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"-", "--", "-rf", "two\nlines", "\xff\xfe\x80.txt"}));
}

// Each would create /root/pwned if it ran as root.
TEST(HostileUsers, AreRefusedBeforeAnythingRuns) {
  auto as = [](const std::string& user) {
    Invocation invocation;
    invocation.args = {"-user", user, "-operation", "create-file", "-path", "/root/pwned"};
    invocation.input = "pwned";
    return invocation;
  };
  const std::string longName(300, 'u');
  runCases({
      // An empty name means no run-as user at all: root's table, which has
      // no create-file.
      {"empty", as(""), ErrorLine("OperationNotFound", "unknown operation provided: create-file"),
       42, {}},
      {"../x", as("../x"),
       ErrorLine("FailedToImpersonateIntoUser", "failed to lookup user ../x: user: unknown user ../x"),
       42, {}},
      {"root", as("root"),
       ErrorLine("CommandCannotBeRunAsRootUser", "command cannot be run as user root (UID=0, GID=0)"),
       42, {}},
      {"300 bytes", as(longName),
       ErrorLine("FailedToImpersonateIntoUser",
                 "failed to lookup user " + longName + ": user: unknown user " + longName),
       42, {}},
      // 4294967295 is the set-id calls' "no change": the switch must fail,
      // never leave the process as root.
      {"uid 4294967295", as("maxuid"), ErrorLine("FailedToImpersonateIntoUser", "invalid argument"),
       42, {}},
      {"gid 4294967295", as("maxgid"), ErrorLine("FailedToImpersonateIntoUser", "invalid argument"),
       42, {}},
  });
}

TEST(HostileValues, TheSmallestModeAndAMissingWorkingDirectory) {
  WriteFile(Home("f"), "kept", 0644);
  const std::string smallest = "-9223372036854775808";
  runCases({
      // No bit of the mode word is set in it.
      {"chmod", AsAlice("chmod", Home("f"), {"-mode", smallest}), "", 0, {Home("f")},
       [] { EXPECT_EQ(PermissionsOf(Home("f")), 0U); }},
      {"create-directory", AsAlice("create-directory", Home("m"), {"-mode", smallest}), "", 0,
       {Home("m")}, [] { EXPECT_EQ(Stat(Home("m")).st_mode, S_IFDIR | 0U); }},
      {"missing working directory",
       withInput(AsAlice("create-file", "f", {"-work-dir", Home("nowhere")}), "x"),
       ErrorLine("InvalidWorkingDir", "chdir /home/alice/nowhere: no such file or directory"), 42,
       {}},
  });
}

Invocation preparedAs(Invocation invocation, std::function<void()> prepare) {
  invocation.prepare = std::move(prepare);
  return invocation;
}

void lowerLimit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(125);
}

// Standard output as a pipe whose reader has gone.
void orphanStandardOutput() {
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], 1) != 1) _exit(125);
  close(ends[0]);
  close(ends[1]);
}

// A closed standard stream stays unusable: it is neither a way for input or
// output to pass unnoticed nor a number that a file tarnwick opens could
// take.
TEST(HostileStart, ClosedStandardStreams) {
  WriteFile(Home("f"), "old content");
  const std::string badDescriptor = ": bad file descriptor";
  auto closing = [](int fd) { return [fd] { close(fd); }; };
  runCases({
      // Not an empty input: the file stays as it was.
      {"create-file, input closed",
       withInput(preparedAs(AsAlice("create-file", Home("f")), closing(0)), "unread"),
       ErrorLine("FailedToWriteIntoTemporaryFile", "read /dev/stdin" + badDescriptor), 42, {}},
      {"read-file, output closed", preparedAs(AsAlice("read-file", Home("f")), closing(1)),
       ErrorLine("FailedToReadFileContent", "write /dev/stdout" + badDescriptor), 42, {}},
      // A failed write of list's result is not detected.
      {"list, output closed", preparedAs(AsAlice("list", kHome), closing(1)), "", 0, {}},
      {"read-file, error closed", preparedAs(AsAlice("read-file", Home("missing")), closing(2)),
       "", 42, {}},
  });

  // While create-file reads its input, its temporary is open: neither
  // closed stream may be that file.
  for (int fd : {1, 2}) {
    SCOPED_TRACE("closed " + std::to_string(fd));
    Running running = StartTarnwick(preparedAs(AsAlice("create-file", Home("f")), closing(fd)));
    ASSERT_EQ(write(running.input, "new ", 4), 4);
    ASSERT_TRUE(AwaitTemporary(running.pid, kHome));
    for (int stream : {0, 1, 2}) {
      char target[PATH_MAX] = {};
      std::string link = "/proc/" + std::to_string(running.pid) + "/fd/" + std::to_string(stream);
      ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << link;
      EXPECT_FALSE(std::string_view(target).starts_with(kHome)) << stream << ": " << target;
    }
    Outcome outcome = FinishTarnwick(running, "content");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadFile(Home("f")), "new content");
    WriteFile(Home("f"), "old content");
  }
}

TEST(HostileStart, AReaderThatHasGone) {
  WriteFile(Home("f"), std::string(100'000, 'r'));
  runCases({
      // As any filter in a pipeline: the default SIGPIPE ends it quietly.
      {"read-file", preparedAs(AsAlice("read-file", Home("f")), orphanStandardOutput),
       "", 128 + SIGPIPE, {}},
      {"list", preparedAs(AsAlice("list", kHome), orphanStandardOutput), "", 128 + SIGPIPE, {}},
      // A caller that ignores SIGPIPE gets the failed write as an error.
      {"read-file, SIGPIPE ignored", preparedAs(AsAlice("read-file", Home("f")), [] {
         signal(SIGPIPE, SIG_IGN);
         orphanStandardOutput();
       }),
       ErrorLine("FailedToReadFileContent", "write /dev/stdout: broken pipe"), 42, {}},
      {"list, SIGPIPE ignored", preparedAs(AsAlice("list", kHome), [] {
         signal(SIGPIPE, SIG_IGN);
         orphanStandardOutput();
       }),
       "", 0, {}},
  });
}

// The kernel hands a program started with no arguments at all an empty
// program name; either way nothing past the vector, such as the
// environment, is taken for an argument.
TEST(HostileStart, AnEmptyArgumentVector) {
  Invocation invocation;
  invocation.emptyArgumentVector = true;
  invocation.environment = {"-user=alice", "-operation=create-file", "-path=/home/alice/pwned",
                            "PATH=/usr/bin:/bin"};
  invocation.input = "pwned";
  runCases({{"argc 0", invocation,
             ErrorLine("OperationNotFound", "unknown operation provided: "), 42, {}}});
}

// What a hostile caller may put in the environment of a setuid program.
const std::vector<std::string> kPoisonedEnvironment = {
    "PATH=/usr/bin:/bin",
    "LD_PRELOAD=/srv/fakes/libpoison.so",
    // Holds a liblve.so.0 that -cagefs would load.
    "LD_LIBRARY_PATH=/srv/fakes",
    "MALLOC_CHECK_=3",
    "GCONV_PATH=/srv/fakes",
    "TZ=/home/alice/tz",
    "LANG=de_DE.UTF-8",
    "LC_ALL=de_DE.UTF-8",
    "LANGUAGE=de",
    "PHPRC=/home/alice",
    "IFS=/",
};

// Each request gives the same bytes, status and files with the poisoned
// environment as with a clean one, and nothing the caller named is loaded.
TEST(HostileStart, APoisonedEnvironmentChangesNothing) {
  WriteFile(Home("f"), "content");
  const std::vector<Invocation> requests = {
      AsAlice("read-file", Home("f")),
      AsAlice("read-file", Home("missing")),
      withInput(AsAlice("create-file", Home("new")), "new"),
      AsAlice("chmod", Home("f"), {"-mode", "0600"}),
      AsAlice("file-size", Home("f"), {"-cagefs"}),
  };
  for (const Invocation& request : requests) {
    SCOPED_TRACE(request.args[3]);
    Outcome clean = RunTarnwick(request);
    const Snapshot afterClean = takeSnapshot();
    Invocation poisoned = request;
    poisoned.environment = kPoisonedEnvironment;
    Outcome outcome = RunTarnwick(poisoned);
    EXPECT_EQ(outcome.out, clean.out);
    EXPECT_EQ(outcome.err, clean.err);
    EXPECT_EQ(outcome.status, clean.status);
    expectUnchangedBut(afterClean, takeSnapshot(), {});
  }
  EXPECT_FALSE(Exists(std::string(kControl) + "/poisoned"));
  EXPECT_EQ(FakeLveLog(), "");
}

// WP-CLI's PHP gets PATH, what -preserve-environment names and HOME; of the
// poison only the named variables, and the loader's among them arrive
// empty: the loader drops them from a setuid program's environment before
// tarnwick reads it.
TEST(HostileStart, APoisonedEnvironmentReachesPhpOnlyAsNamed) {
  MakeDirectory(Home("site"));
  WriteFile("/usr/local/bin/php", ReadFile(std::string(kFakes) + "/php"), 0755, 0, 0);
  auto recordedEnvironment = [] {
    const std::string text = ReadFile(std::string(kControl) + "/php.env");
    std::vector<std::string> entries;
    for (size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1) {
      entries.push_back(text.substr(at, end - at));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  auto request = [](const std::string& preserved) {
    Invocation invocation;
    invocation.args = {"-user",     "alice", "-operation",           "run-wp-cli",
                       "-work-dir", Home("site"), "-preserve-environment", preserved,
                       "--",        "cli",   "version"};
    invocation.environment = kPoisonedEnvironment;
    return invocation;
  };

  Outcome plain = RunTarnwick(request(""));
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(recordedEnvironment(),
            (std::vector<std::string>{"HOME=/home/alice", "PATH=/usr/bin:/bin"}));

  Outcome named = RunTarnwick(request("LANG,PHPRC,IFS,LD_PRELOAD,LD_LIBRARY_PATH,GCONV_PATH"));
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(recordedEnvironment(),
            (std::vector<std::string>{"GCONV_PATH=", "HOME=/home/alice", "IFS=/",
                                      "LANG=de_DE.UTF-8", "LD_LIBRARY_PATH=", "LD_PRELOAD=",
                                      "PATH=/usr/bin:/bin", "PHPRC=/home/alice"}));
  EXPECT_FALSE(Exists(std::string(kControl) + "/poisoned"));
}

TEST(HostileLimits, AFileSizeLimitFailsTheWriteAndLeavesTheTarget) {
  WriteFile(Home("f"), "old content");
  auto limited = [](std::string input) {
    return withInput(preparedAs(AsAlice("create-file", Home("f")),
                                [] { lowerLimit(RLIMIT_FSIZE, 1024); }),
                     std::move(input));
  };
  runCases({
      {"above the limit", limited(std::string(4096, 'x')),
       ErrorLine("FailedToWriteIntoTemporaryFile",
                 "write /home/alice/.temp.N.f: file too large"),
       42, {}},
      {"within the limit", limited(std::string(1024, 'y')), "", 0, {Home("f")},
       [] { EXPECT_EQ(ReadFile(Home("f")), std::string(1024, 'y')); }},
  });
}

TEST(HostileLimits, EightDescriptorsAreEnough) {
  WriteFile(Home("f"), "content");
  MakeDirectory(Home("tree"));
  std::string path = Home("tree");
  for (int level = 0; level < 50; ++level) {
    path += "/d";
    MakeDirectory(path);
    WriteFile(path + "/f", "x");
  }
  auto limited = [](Invocation invocation) {
    return preparedAs(std::move(invocation), [] { lowerLimit(RLIMIT_NOFILE, 8); });
  };
  runCases({
      {"create-file", withInput(limited(AsAlice("create-file", Home("new"))), "new"), "", 0,
       {Home("new")}, [] { EXPECT_EQ(ReadFile(Home("new")), "new"); }},
      {"create-directory", limited(AsAlice("create-directory", Home("a/b/c/d"))), "", 0,
       {Home("a")}, [] { EXPECT_TRUE(S_ISDIR(Stat(Home("a/b/c/d")).st_mode)); }},
      {"remove", limited(AsAlice("remove", Home("tree"))), "", 0, {Home("tree")},
       [] { EXPECT_FALSE(Exists(Home("tree"))); }},
      {"touch", limited(AsAlice("touch", Home("f"))), "", 0, {}},
  });
  Outcome read = RunTarnwick(limited(AsAlice("read-file", Home("f"))));
  EXPECT_EQ(read.out, "content");
  EXPECT_EQ(read.status, 0) << read.err;
  Outcome listed = RunTarnwick(limited(AsAlice("list", Home("a"))));
  EXPECT_EQ(listed.out, std::string("b\0", 2));
  EXPECT_EQ(listed.status, 0) << listed.err;
}

// Links in loops, to the tree's own ancestors and out of it are removed as
// names; nothing they lead to is entered.
TEST(HostileTrees, RemoveNeverFollowsLinksInLoops) {
  MakeDirectory(Home("keep"));
  WriteFile(Home("keep/f"), "kept");
  MakeDirectory(Home("tree"));
  MakeDirectory(Home("tree/sub"));
  MakeLink("loop2", Home("tree/loop1"));
  MakeLink("loop1", Home("tree/loop2"));
  MakeLink("self", Home("tree/self"));
  MakeLink("..", Home("tree/up"));
  MakeLink("/home/alice/tree", Home("tree/sub/top"));
  MakeLink("../..", Home("tree/sub/home"));
  MakeLink("/home/alice/keep", Home("tree/sub/out"));
  runCases({{"remove", AsAlice("remove", Home("tree")), "", 0, {Home("tree")},
             [] { EXPECT_FALSE(Exists(Home("tree"))); }}});
  EXPECT_EQ(ReadFile(Home("keep/f")), "kept");
}

// A million names, made directly as links to one file, which is the
// quickest to make and to tear down; list collects them all before it
// writes the first.
TEST(HostileTrees, ListOfAMillionEntries) {
  constexpr int kEntries = 1'000'000;
  MakeDirectory(Home("many"));
  int directory = open(Home("many").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  ASSERT_EQ(mknodat(directory, "0", S_IFREG | 0644, 0), 0);
  for (int i = 1; i < kEntries; ++i) {
    ASSERT_EQ(linkat(directory, "0", directory, std::to_string(i).c_str(), 0), 0) << i;
  }
  close(directory);

  Outcome outcome = RunAsAlice("list", Home("many"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  std::vector<bool> seen(kEntries, false);
  size_t count = 0;
  for (size_t at = 0, end; (end = outcome.out.find('\0', at)) != std::string::npos; at = end + 1) {
    int number = -1;
    std::from_chars(outcome.out.data() + at, outcome.out.data() + end, number);
    ASSERT_TRUE(number >= 0 && number < kEntries && !seen[static_cast<size_t>(number)]) << number;
    seen[static_cast<size_t>(number)] = true;
    ++count;
  }
  EXPECT_EQ(count, static_cast<size_t>(kEntries));
}

}  // namespace
}  // namespace tarnwick::blackbox
