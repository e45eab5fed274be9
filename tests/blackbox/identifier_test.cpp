#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

const std::string kRootFile = "/root/.sitekeep-identifier";
const std::string kAliceFile = "/home/alice/.sitekeep-identifier";
const std::string kBinary = std::string("id\0\xff\xfe\r\n\x01tail", 12);

// read-sitekeep-identifier or write-sitekeep-identifier ("read", "write"),
// for root when user is empty.
Invocation Identifier(const std::string& verb, const std::string& user = "",
                      const std::string& input = "") {
  Invocation invocation;
  invocation.args = {"-operation", verb + "-sitekeep-identifier"};
  if (!user.empty()) invocation.args.insert(invocation.args.end(), {"-user", user});
  invocation.input = input;
  return invocation;
}

void ExpectSuccess(const Outcome& outcome, const std::string& out = "") {
  EXPECT_EQ(outcome.out, out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

void ExpectFailure(const Outcome& outcome, const std::string& err) {
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, err);
  EXPECT_EQ(outcome.status, 42);
}

TEST(SitekeepIdentifier, ReadGivesTheBytesOfTheFileOfRootOrOfTheAccount) {
  WriteFile(kRootFile, "root's id", 0600, 0, 0);
  WriteFile(kAliceFile, kBinary, 0600);
  ExpectSuccess(RunTarnwick(Identifier("read")), "root's id");
  ExpectSuccess(RunTarnwick(Identifier("read", "alice")), kBinary);

  // The working directory does not change which file is meant.
  MakeDirectory("/home/alice/public_html");
  WriteFile("/home/alice/public_html/.sitekeep-identifier", "not this one", 0600);
  Invocation elsewhere = Identifier("read", "alice");
  elsewhere.args.insert(elsewhere.args.end(), {"-work-dir", "/home/alice/public_html"});
  ExpectSuccess(RunTarnwick(elsewhere), kBinary);

  WriteFile(kAliceFile, "", 0600);
  ExpectSuccess(RunTarnwick(Identifier("read", "alice")), "");
}

TEST(SitekeepIdentifier, ReadFailuresAreReportedUnderTheReadCodes) {
  ExpectFailure(RunTarnwick(Identifier("read")),
                ErrorLine("UnableToReadFileFileNotFound",
                          "open /root/.sitekeep-identifier: no such file or directory"));
  ExpectFailure(RunTarnwick(Identifier("read", "alice")),
                ErrorLine("UnableToReadFileFileNotFound",
                          "open /home/alice/.sitekeep-identifier: no such file or directory"));

  // The account may not read a file of root's.
  WriteFile(kAliceFile, "x", 0600, 0, 0);
  ExpectFailure(RunTarnwick(Identifier("read", "alice")),
                ErrorLine("FailedToOpenFile", "open /home/alice/.sitekeep-identifier: permission denied"));

  MakeDirectory(kRootFile, 0700, 0, 0);
  ExpectFailure(RunTarnwick(Identifier("read")),
                ErrorLine("FailedToReadFileContent", "read /root/.sitekeep-identifier: is a directory"));
}

TEST(SitekeepIdentifier, WriteMakesANewPrivateFileOfTheActingIdentity) {
  struct Case {
    std::string user;
    std::string path;
    uid_t owner;
    gid_t group;
  };
  // The caller, sitekeep, is in groups 990 and 1100; root writes with group 0.
  const Case cases[] = {{"", kRootFile, 0, 0}, {"alice", kAliceFile, 1001, 1001}};
  for (const Case& c : cases) {
    // Someone else's readable file gives way to a new one.
    WriteFile(c.path, "old", 0644, 1002, 1002);
    const ino_t old = Stat(c.path).st_ino;
    ExpectSuccess(RunTarnwick(Identifier("write", c.user, kBinary)));
    EXPECT_EQ(ReadFile(c.path), kBinary);
    struct stat status = Stat(c.path);
    EXPECT_NE(status.st_ino, old) << c.path;
    EXPECT_EQ(status.st_mode & 07777, 0600U) << c.path;
    EXPECT_EQ(status.st_uid, c.owner) << c.path;
    EXPECT_EQ(status.st_gid, c.group) << c.path;
  }
}

TEST(SitekeepIdentifier, WriteFromAnEmptyInputLeavesAnEmptyFileLessTheUmask) {
  struct Case {
    std::string user;
    std::string path;
    mode_t umask;
    mode_t mode;
  };
  const Case cases[] = {
      {"", kRootFile, 022, 0600},
      {"alice", kAliceFile, 022, 0600},
      {"alice", kAliceFile, 0277, 0400},
  };
  for (const Case& c : cases) {
    Invocation invocation = Identifier("write", c.user);
    invocation.umask = c.umask;
    ExpectSuccess(RunTarnwick(invocation));
    EXPECT_EQ(ReadFile(c.path), "");
    EXPECT_EQ(Stat(c.path).st_mode & 07777, c.mode) << c.path << " " << c.umask;
  }
}

TEST(SitekeepIdentifier, WriteIgnoresTheWorkDirAndFailsWithTheWritersOneLine) {
  MakeDirectory("/home/alice/public_html");
  Invocation elsewhere = Identifier("write", "alice", "new");
  elsewhere.args.insert(elsewhere.args.end(), {"-work-dir", "/home/alice/public_html"});
  ExpectSuccess(RunTarnwick(elsewhere));
  EXPECT_EQ(ReadFile(kAliceFile), "new");
  EXPECT_FALSE(Exists("/home/alice/public_html/.sitekeep-identifier"));

  // alice may not create the temporary in her own home any more.
  ASSERT_EQ(chmod("/home/alice", 0555), 0);
  Outcome outcome = RunTarnwick(Identifier("write", "alice", "newer"));
  outcome.err = MaskClock(outcome.err);
  ExpectFailure(outcome, ErrorLine("FailedToCreateTemporaryFile",
                                   "open /home/alice/.temp.N..sitekeep-identifier: permission denied"));
  EXPECT_EQ(ReadFile(kAliceFile), "new");
}

// Root's writes escape quotas and the blocks reserved for root: the caller
// may hand root at most 1 MiB, also from an input without end. The
// account's own write has no such bound.
TEST(SitekeepIdentifier, RootsWriteTakesAtMostOneMebibyte) {
  constexpr size_t kMebibyte = 1024 * 1024;
  // Small, so that an unbounded write ends as a full disk, not a full memory.
  ASSERT_EQ(mount("tarnwick-small-root", "/root", "tmpfs", 0, "size=4m,mode=0700"), 0);
  WriteFile(kRootFile, "root's first", 0600, 0, 0);
  const std::vector<std::string> names = ListDirectory("/root");
  Invocation endless = Identifier("write");
  endless.prepare = [] {
    int zero = open("/dev/zero", O_RDONLY);
    if (zero < 0 || dup2(zero, STDIN_FILENO) < 0) _exit(126);
  };
  for (const Invocation& tooLarge : {Identifier("write", "", std::string(kMebibyte + 1, 'x')),
                                     endless}) {
    Outcome outcome = RunTarnwick(tooLarge);
    outcome.err = MaskClock(outcome.err);
    ExpectFailure(outcome, ErrorLine("FailedToWriteIntoTemporaryFile",
                                     "write /root/.temp.N..sitekeep-identifier: file too large"));
    EXPECT_TRUE(ReadFile(kRootFile) == "root's first");
    EXPECT_EQ(ListDirectory("/root"), names);
  }

  const std::string whole(kMebibyte, 'w');
  ExpectSuccess(RunTarnwick(Identifier("write", "", whole)));
  EXPECT_TRUE(ReadFile(kRootFile) == whole);
  const std::string larger(kMebibyte + 1, 'a');
  ExpectSuccess(RunTarnwick(Identifier("write", "alice", larger)));
  EXPECT_TRUE(ReadFile(kAliceFile) == larger);
}

// Grown by root, the caller's pipe would escape the caller's own pipe
// allowance; only the account's read grows it, under the account's.
TEST(SitekeepIdentifier, OnlyTheAccountsReadGrowsThePipe) {
  int fresh[2];
  ASSERT_EQ(pipe2(fresh, O_CLOEXEC), 0);
  const int defaultSize = fcntl(fresh[0], F_GETPIPE_SZ);
  close(fresh[0]);
  close(fresh[1]);
  const std::string large(8 * static_cast<size_t>(defaultSize), 'p');
  WriteFile(kRootFile, large, 0600, 0, 0);
  WriteFile(kAliceFile, large, 0600);

  for (const std::string user : {"", "alice"}) {
    SCOPED_TRACE("user '" + user + "'");
    Running running = StartTarnwick(Identifier("read", user));
    // The pipe has its final size once the first byte has come through.
    char first = 0;
    ASSERT_EQ(read(running.output, &first, 1), 1);
    const int size = fcntl(running.output, F_GETPIPE_SZ);
    Outcome outcome = FinishTarnwick(running);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(first + outcome.out == large) << outcome.out.size();
    if (user.empty()) {
      EXPECT_EQ(size, defaultSize);
    } else {
      EXPECT_GT(size, defaultSize);
    }
  }
}

// An account whose home is empty in the user database: the bare name,
// relative to where the process stands.
TEST(SitekeepIdentifier, AnEmptyHomeMeansTheWorkingDirectory) {
  MakeDirectory("/srv/nohome-site", 0755, 1008, 1008);
  Invocation write = Identifier("write", "nohome", "from nowhere");
  write.args.insert(write.args.end(), {"-work-dir", "/srv/nohome-site"});
  ExpectSuccess(RunTarnwick(write));
  EXPECT_EQ(ReadFile("/srv/nohome-site/.sitekeep-identifier"), "from nowhere");
  EXPECT_EQ(Stat("/srv/nohome-site/.sitekeep-identifier").st_uid, 1008U);
}

// The user database, swapped for the test: root's home, or root missing.
class SwappedUserDatabase : public testing::Test {
 protected:
  void Use(const std::string& rootLine) {
    WriteFile("/srv/etc/passwd.test",
              rootLine + "sitekeep:x:990:990:sitekeep service:/home/sitekeep:/bin/sh\n", 0644, 0, 0);
    ASSERT_EQ(mount("/srv/etc/passwd.test", "/etc/passwd", nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
  }
  void TearDown() override { umount2("/etc/passwd", MNT_DETACH); }
};

TEST_F(SwappedUserDatabase, TheHomeDirectoryIsCleaned) {
  Use("root:x:0:0:root://root/./:/bin/bash\n");
  ExpectFailure(RunTarnwick(Identifier("read")),
                ErrorLine("UnableToReadFileFileNotFound",
                          "open /root/.sitekeep-identifier: no such file or directory"));
}

// Root's file with root's rights, relative to wherever the caller stands:
// refused as a failed lookup, and nothing there is read or replaced.
TEST_F(SwappedUserDatabase, RootsHomeMustBeAbsolute) {
  MakeDirectory("/srv/caller", 0755, 990, 990);
  MakeDirectory("/srv/caller/relative", 0755, 990, 990);
  struct Case {
    std::string home;
    std::string file;  // what the home would have named
  };
  for (const Case& c : std::vector<Case>{{"", "/srv/caller/.sitekeep-identifier"},
                                         {"relative", "/srv/caller/relative/.sitekeep-identifier"}}) {
    SCOPED_TRACE(c.home);
    WriteFile(c.file, "the caller's", 0644, 990, 990);
    Use("root:x:0:0:root:" + c.home + ":/bin/bash\n");
    const std::string message =
        "user: home directory \"" + c.home + "\" of root is not an absolute path";
    Invocation read = Identifier("read");
    read.cwd = "/srv/caller";
    ExpectFailure(RunTarnwick(read), ErrorLine("FailedToGetUserHomeDirectory", message) +
                                         ErrorLine("FailedToReadSitekeepIdentifier", message));
    Invocation write = Identifier("write", "", "replaced");
    write.cwd = "/srv/caller";
    ExpectFailure(RunTarnwick(write), ErrorLine("FailedToGetUserHomeDirectory", message) +
                                          ErrorLine("FailedToWriteSitekeepIdentifier", message));
    EXPECT_EQ(ReadFile(c.file), "the caller's");
    EXPECT_EQ(Stat(c.file).st_uid, 990U);
    EXPECT_EQ(TemporariesIn("/srv/caller"), std::vector<std::string>{});
    EXPECT_EQ(TemporariesIn("/srv/caller/relative"), std::vector<std::string>{});
  }
}

// Root's writes lock root's home; one that is missing fails, as for every
// target, where the temporary would be made.
TEST_F(SwappedUserDatabase, AMissingHomeFailsAtTheTemporary) {
  Use("root:x:0:0:root:/nonexistent:/bin/bash\n");
  Outcome outcome = RunTarnwick(Identifier("write", "", "content"));
  outcome.err = MaskClock(outcome.err);
  ExpectFailure(outcome, ErrorLine("FailedToCreateTemporaryFile",
                                   "open /nonexistent/.temp.N..sitekeep-identifier: no such file "
                                   "or directory"));
}

TEST_F(SwappedUserDatabase, ALookupFailureGivesTwoLinesWithTheSameMessage) {
  Use("");
  const std::string message = "user: unknown user root";
  ExpectFailure(RunTarnwick(Identifier("read")),
                ErrorLine("FailedToGetUserHomeDirectory", message) +
                    ErrorLine("FailedToReadSitekeepIdentifier", message));
  ExpectFailure(RunTarnwick(Identifier("write", "", "content")),
                ErrorLine("FailedToGetUserHomeDirectory", message) +
                    ErrorLine("FailedToWriteSitekeepIdentifier", message));
  EXPECT_FALSE(Exists(kRootFile));
}

}  // namespace
}  // namespace tarnwick::blackbox
