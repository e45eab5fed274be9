/*
 * Black-box tests of tarnwick's four changing operations (chmod, create-directory, touch and
 * remove), each run as alice, comparing its stdout, its error lines on stderr and its exit status
 * (0 on success, 42 on a reported failure) and then inspecting the files it left behind. withMode
 * and expectQuietSuccess carry the common setup and the common success check. Umask, working
 * directory and descriptor limit are set per run through the Invocation fields. The race tests
 * fork a helper that keeps changing the tree while tarnwick runs, and stop it by creating a "stop"
 * file in alice's home.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

// Runs an operation as alice with an explicit -mode string and the given umask, so mode parsing
// can be checked apart from the umask the caller starts with.
Outcome withMode(const std::string& operation, const std::string& path, const std::string& mode,
                 mode_t mask = 022) {
  Invocation invocation = AsAlice(operation, path, {"-mode", mode});
  invocation.umask = mask;
  return RunTarnwick(invocation);
}

// Success means no output at all, nothing on stderr and status 0; what labels any failed
// expectation with the case that caused it.
void expectQuietSuccess(const Outcome& outcome, const std::string& what) {
  EXPECT_EQ(outcome.out, "") << what;
  EXPECT_EQ(outcome.err, "") << what;
  EXPECT_EQ(outcome.status, 0) << what;
}

TEST(Chmod, ReportsBothMissingParametersInOrder) {
  // With neither -path nor -mode, both missing parameters are reported, -path first, in one run.
  Outcome neither = RunAsAlice("chmod", "");
  EXPECT_EQ(neither.err,
            ErrorLine("ParameterRequired", "-path parameter is required for the operation \"chmod\"") +
                ErrorLine("ParameterRequired", "-mode parameter is required for the operation \"chmod\""));
  EXPECT_EQ(neither.status, 42);

  WriteFile(Home("f"), "", 0644);
  // A mode of "0" counts as missing, so the file keeps its 0644.
  Outcome zero = withMode("chmod", Home("f"), "0");
  EXPECT_EQ(zero.err,
            ErrorLine("ParameterRequired", "-mode parameter is required for the operation \"chmod\""));
  EXPECT_EQ(zero.status, 42);
  EXPECT_EQ(PermissionsOf(Home("f")), 0644U);
}

TEST(Chmod, SetsTheModeWordWhateverTheUmask) {
  struct Case {
    const char* mode;
    mode_t expected;
  };
  // Only the low nine permission bits of the number pass, plus bit 23 as set-user-ID and bit 20 as
  // sticky. "755" is decimal 755, which is octal 01363; its 01000 bit is dropped, leaving 0363.
  // Umask 077 is applied to every case and never narrows the result, since 0640 stays 0640.
  const Case cases[] = {
      {"0640", 0640},
      {"04755", 0755},  // the octal set-user-ID bit is not the mode word's
      {"755", 0363},    // decimal
      {"01000", 0},
      {"8389101", 04755},  // bit 23 and 0755
      {"0x100180", 01600},  // bit 20 and 0600
  };
  WriteFile(Home("f"), "");
  for (const Case& entry : cases) {
    expectQuietSuccess(withMode("chmod", Home("f"), entry.mode, 077), entry.mode);
    EXPECT_EQ(PermissionsOf(Home("f")), entry.expected) << entry.mode;
  }
}

TEST(Chmod, FollowsLinksAndSplitsNotFound) {
  WriteFile(Home("target"), "", 0600);
  MakeLink("target", Home("link"));
  expectQuietSuccess(withMode("chmod", Home("link"), "0640"), "link");
  EXPECT_EQ(PermissionsOf(Home("target")), 0640U);
  // The change lands on the target, and the link itself is still a link afterwards.
  EXPECT_TRUE(S_ISLNK(Stat(Home("link")).st_mode));

  WriteFile("/home/bob/theirs", "", 0644, 1002, 1002);
  struct Case {
    const char* path;
    std::string err;
  };
  // Only "no such file or directory" gets its own error name; "not a directory" and "operation not
  // permitted" both fall under FailedToSetFileMode.
  const Case cases[] = {
      {"/home/alice/missing",
       ErrorLine("UnableToChmodFileNotFound", "chmod /home/alice/missing: no such file or directory")},
      {"/home/alice/target/x",
       ErrorLine("FailedToSetFileMode", "chmod /home/alice/target/x: not a directory")},
      {"/home/bob/theirs",
       ErrorLine("FailedToSetFileMode", "chmod /home/bob/theirs: operation not permitted")},
  };
  for (const Case& entry : cases) {
    Outcome outcome = withMode("chmod", entry.path, "0600");
    EXPECT_EQ(outcome.err, entry.err);
    EXPECT_EQ(outcome.status, 42);
  }
  // The refused chmod on bob's file leaves its mode as it was.
  EXPECT_EQ(PermissionsOf("/home/bob/theirs"), 0644U);
}

TEST(CreateDirectory, CreatesMissingParentsWithOneMode) {
  struct Case {
    const char* name;
    const char* mode;  // nullptr: no -mode
    mode_t mask;
    mode_t expected;
  };
  // Without -mode the directories are created as 0777 under the umask (022 gives 0755, 077 gives
  // 0700); an explicit mode is applied exactly, so 0777 survives umask 077. 0x1001ed is bit 20
  // plus 0755, giving 01755.
  const Case cases[] = {
      {"default022", nullptr, 022, 0755},
      {"default077", nullptr, 077, 0700},
      {"exact0700", "0700", 022, 0700},
      {"exact0777", "0777", 077, 0777},
      {"sticky", "0x1001ed", 022, 01755},  // bit 20 and 0755
  };
  for (const Case& entry : cases) {
    std::vector<std::string> more = {"-work-dir", kHome};
    if (entry.mode != nullptr) more.insert(more.end(), {"-mode", entry.mode});
    // The path is relative, resolved against -work-dir, and all three levels (the name, then b,
    // then c) are new.
    Invocation invocation = AsAlice("create-directory", std::string(entry.name) + "/b/c", more);
    invocation.umask = entry.mask;
    expectQuietSuccess(RunTarnwick(invocation), entry.name);
    // Every created level, not just the last, must be a directory owned by alice with the same
    // mode.
    for (const char* below : {"", "/b", "/b/c"}) {
      std::string path = Home(entry.name) + below;
      struct stat status = Stat(path);
      EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
      EXPECT_EQ(status.st_mode & 07777, entry.expected) << path;
      EXPECT_EQ(status.st_uid, kAlice) << path;
    }
  }
}

TEST(CreateDirectory, LeavesAnExistingDirectoryAlone) {
  MakeDirectory(Home("existing"), 0750);
  MakeLink("existing", Home("link"));
  // An existing directory, the same path with a trailing slash, and a link to it all succeed
  // without touching the mode, even though -mode 0700 is given.
  for (const char* path : {"/home/alice/existing", "/home/alice/existing/", "/home/alice/link"}) {
    expectQuietSuccess(withMode("create-directory", path, "0700"), path);
  }
  EXPECT_EQ(PermissionsOf(Home("existing")), 0750U);
  expectQuietSuccess(RunAsAlice("create-directory", Home("existing")), "no mode");
}

// The message names the element at which the creation fails, from the top.
TEST(CreateDirectory, FailsWhereAFileStands) {
  WriteFile(Home("file"), "kept");
  MakeLink("missing", Home("dangling"));
  MakeDirectory(Home("locked"), 0, 1002, 1002);
  struct Case {
    const char* path;
    std::string message;
  };
  // The message keeps the path as given, relative or absolute, cut at the failing element:
  // "file/a/b" fails at "file". A dangling link counts as an existing entry. bob's 0-mode
  // directory stops alice at "locked/a".
  const Case cases[] = {
      {"file", "mkdir file: not a directory"},
      {"file/a/b", "mkdir file: not a directory"},
      {"/home/alice/file/sub", "mkdir /home/alice/file: not a directory"},
      {"dangling", "mkdir dangling: file exists"},
      {"/home/bob/new/sub", "mkdir /home/bob/new: permission denied"},
      {"locked/a/b", "mkdir locked/a: permission denied"},
  };
  for (const Case& entry : cases) {
    Outcome outcome = RunAsAlice("create-directory", entry.path, {"-work-dir", kHome});
    EXPECT_EQ(outcome.err, ErrorLine("FailedToCreateDirectory", entry.message));
    EXPECT_EQ(outcome.status, 42);
  }
  // The failed attempts leave the file in the way unchanged.
  EXPECT_EQ(ReadFile(Home("file")), "kept");
}

// A fixed instant of 1,000,000,000 seconds after the epoch, far enough back that any time touch
// sets is later.
timespec longAgo() { return timespec{1000000000, 0}; }

void setOldTimes(const std::string& path) {
  const timespec times[2] = {longAgo(), longAgo()};
  // AT_SYMLINK_NOFOLLOW makes a link get the old times itself rather than its target.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(Touch, CreatesAMissingFileUnderTheUmask) {
  expectQuietSuccess(RunAsAlice("touch", Home("new")), "new");
  Invocation strict = AsAlice("touch", Home("strict"));
  strict.umask = 077;
  expectQuietSuccess(RunTarnwick(strict), "strict");
  // A new file is created as 0666 under the umask: 022 gives 0644 and 077 gives 0600. It is empty
  // and owned by alice.
  for (auto [name, mode] : {std::pair{"new", 0644U}, std::pair{"strict", 0600U}}) {
    struct stat status = Stat(Home(name));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, mode) << name;
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(status.st_uid, kAlice);
  }

  // touch through a dangling link creates the file the link names.
  MakeLink("through-link", Home("dangling"));
  expectQuietSuccess(RunAsAlice("touch", Home("dangling")), "dangling");
  EXPECT_TRUE(S_ISREG(Stat(Home("through-link")).st_mode));
}

TEST(Touch, SetsTimesOfWhatExistsAndKeepsContent) {
  WriteFile(Home("file"), "content");
  MakeDirectory(Home("dir"));
  // Taken before either run, so both the access and the modification time must have moved up to at
  // least this second.
  const time_t before = time(nullptr);
  for (const char* name : {"file", "dir"}) {
    setOldTimes(Home(name));
    expectQuietSuccess(RunAsAlice("touch", Home(name)), name);
    struct stat status = Stat(Home(name));
    EXPECT_GE(status.st_mtim.tv_sec, before) << name;
    EXPECT_GE(status.st_atim.tv_sec, before) << name;
  }
  EXPECT_EQ(ReadFile(Home("file")), "content");
}

TEST(Touch, Failures) {
  WriteFile(Home("bobs"), "", 0666, 1002, 1002);  // writable, but not alice's
  MakeDirectory(Home("closed"), 0600);
  struct Case {
    const char* path;
    std::string err;
  };
  // A missing parent fails at the open that would create the file, while bob's file, though
  // writable, fails at the time setting.
  const Case cases[] = {
      {"/home/alice/missing/f",
       ErrorLine("FailedToCreateFile", "open /home/alice/missing/f: no such file or directory")},
      {"/home/alice/bobs",
       ErrorLine("FailedToChangeFileTimes", "utimensat /home/alice/bobs: operation not permitted")},
      // Cannot be examined, so it goes to the time setting.
      {"/home/alice/closed/f",
       ErrorLine("FailedToChangeFileTimes", "utimensat /home/alice/closed/f: permission denied")},
  };
  for (const Case& entry : cases) {
    Outcome outcome = RunAsAlice("touch", entry.path);
    EXPECT_EQ(outcome.err, entry.err);
    EXPECT_EQ(outcome.status, 42);
  }
}

// A file that appears between touch's status call and its creation keeps
// its content. A helper makes the file appear, whole, over and over, and
// checks it right after each appearance.
TEST(Touch, NeverTruncatesAFileThatAppeared) {
  const std::string path = Home("appearing");
  const std::string staged = Home("staged");
  pid_t helper = fork();
  ASSERT_GE(helper, 0);
  // The helper writes the whole file under another name, chowns it to alice and renames it into
  // place, so the file never appears partly written. It then checks the size 50 times; any zero
  // size means touch truncated it.
  if (helper == 0) {
    int truncated = 0;
    const std::string stopFile = Home("stop");
    while (access(stopFile.c_str(), F_OK) != 0) {
      int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      // Exit codes 100 and 101 mark setup failures of the helper, apart from a truncation count.
      if (fd < 0 || write(fd, "data", 4) != 4 || fchown(fd, kAlice, kAlice) != 0) _exit(100);
      close(fd);
      if (rename(staged.c_str(), path.c_str()) != 0) _exit(101);
      struct stat status {};
      for (int look = 0; look < 50; ++look) {
        if (stat(path.c_str(), &status) == 0 && status.st_size == 0) ++truncated;
      }
      unlink(path.c_str());
    }
    // The count is capped at 99 so it can never be mistaken for the helper's own failure codes.
    _exit(truncated > 99 ? 99 : truncated);
  }
  // touch itself may fail here: the file can vanish between its status call
  // and its time setting.
  for (int round = 0; round < 150; ++round) RunAsAlice("touch", path);
  // Creating the stop file ends the helper's loop once all 150 touches are done.
  WriteFile(Home("stop"), "");
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "times a whole file was found emptied";
}

TEST(Remove, RemovesTreesAndLinksNeverWhatTheyPointTo) {
  MakeDirectory(Home("keep"));
  WriteFile(Home("keep/f"), "kept");
  MakeDirectory(Home("tree"));
  // 20 subdirectories of 150 files each, 3000 files in all, so the removal has to go through many
  // entries.
  for (int d = 0; d < 20; ++d) {
    std::string directory = Home("tree/d" + std::to_string(d));
    MakeDirectory(directory);
    for (int f = 0; f < 150; ++f) WriteFile(directory + "/f" + std::to_string(f), "x");
  }
  // Empty and unreadable: it cannot be opened, but it can be removed.
  MakeDirectory(Home("tree/closed"), 0);
  // Both links point out of the tree to keep; removing the tree, or the outside link named with a
  // trailing slash, must remove only the link and leave keep/f.
  MakeLink("/home/alice/keep", Home("tree/d0/to-keep"));
  MakeLink("/home/alice/keep", Home("link-to-keep"));

  expectQuietSuccess(RunAsAlice("remove", Home("tree")), "tree");
  EXPECT_FALSE(Exists(Home("tree")));
  expectQuietSuccess(RunAsAlice("remove", Home("link-to-keep/")), "link with slash");
  EXPECT_FALSE(Exists(Home("link-to-keep")));
  EXPECT_EQ(ReadFile(Home("keep/f")), "kept");
  // A path that does not exist is removed quietly with status 0.
  expectQuietSuccess(RunAsAlice("remove", Home("missing")), "missing");
  expectQuietSuccess(RunAsAlice("remove", Home("keep/f")), "file");
  EXPECT_EQ(ListDirectory(Home("keep")), std::vector<std::string>{});
}

TEST(Remove, RefusesDotAndReportsTheFirstFailureAfterTryingAll) {
  MakeDirectory(Home("d"));
  WriteFile(Home("d/f"), "");
  // "." is refused with "invalid argument" whether it is given alone or as the last element of a
  // longer path, and d keeps its file.
  for (const char* path : {".", "/home/alice/d/."}) {
    Invocation invocation = AsAlice("remove", path, {"-work-dir", "/home/alice/d"});
    Outcome outcome = RunTarnwick(invocation);
    EXPECT_EQ(outcome.err, ErrorLine("FailedToRemoveFileOrDirectory",
                                     std::string("remove ") + path + ": invalid argument"));
    EXPECT_EQ(outcome.status, 42);
  }
  EXPECT_EQ(ListDirectory(Home("d")), std::vector<std::string>{"f"});

  MakeDirectory(Home("mixed"));
  WriteFile(Home("mixed/a"), "");
  MakeDirectory(Home("mixed/locked"));
  WriteFile(Home("mixed/locked/x"), "");
  // locked is 0555, so x inside it cannot be unlinked, while a and z around it can.
  ASSERT_EQ(chmod(Home("mixed/locked").c_str(), 0555), 0);
  WriteFile(Home("mixed/z"), "");
  // The removal goes on past the failure: a and z are gone, locked and x remain, and only that
  // first failure is reported.
  Outcome outcome = RunAsAlice("remove", Home("mixed"));
  EXPECT_EQ(outcome.err, ErrorLine("FailedToRemoveFileOrDirectory",
                                   "unlinkat /home/alice/mixed/locked/x: permission denied"));
  EXPECT_EQ(outcome.status, 42);
  EXPECT_EQ(ListDirectory(Home("mixed")), std::vector<std::string>{"locked"});
  EXPECT_EQ(ListDirectory(Home("mixed/locked")), std::vector<std::string>{"x"});

  WriteFile("/home/bob/theirs", "", 0644, 1002, 1002);
  Outcome theirs = RunAsAlice("remove", "/home/bob/theirs");
  // The failure comes from alice's lack of write access to bob's home, not from the file itself.
  EXPECT_EQ(theirs.err, ErrorLine("FailedToRemoveFileOrDirectory",
                                  "unlink /home/bob/theirs: permission denied"));
  EXPECT_EQ(theirs.status, 42);
}

// A path ending in "/" names a directory: a file there, or a link to one,
// is kept; a link to a directory goes itself.
TEST(Remove, ATrailingSlashNamesADirectory) {
  WriteFile(Home("notes.txt"), "kept");
  MakeLink("notes.txt", Home("to-file"));
  MakeDirectory(Home("dir"));
  WriteFile(Home("dir/f"), "kept");
  MakeLink("dir", Home("to-dir"));
  struct Case {
    const char* path;
    const char* message;  // nullptr: success
  };
  // A file, or a link to a file, named with a trailing slash is "not a directory" and kept, while
  // the link to the directory is removed and the directory itself is not.
  const Case cases[] = {
      {"/home/alice/notes.txt/", "remove /home/alice/notes.txt/: not a directory"},
      {"/home/alice/to-file/", "remove /home/alice/to-file/: not a directory"},
      {"/home/alice/to-dir/", nullptr},
  };
  for (const Case& entry : cases) {
    Outcome outcome = RunAsAlice("remove", entry.path);
    if (entry.message == nullptr) {
      expectQuietSuccess(outcome, entry.path);
    } else {
      EXPECT_EQ(outcome.err, ErrorLine("FailedToRemoveFileOrDirectory", entry.message));
      EXPECT_EQ(outcome.status, 42);
    }
  }
  EXPECT_EQ(ReadFile(Home("notes.txt")), "kept");
  EXPECT_TRUE(S_ISLNK(Stat(Home("to-file")).st_mode));
  EXPECT_FALSE(Exists(Home("to-dir")));
  EXPECT_EQ(ReadFile(Home("dir/f")), "kept");

  // Doubled trailing slashes still name the directory, and it is removed with its content.
  expectQuietSuccess(RunAsAlice("remove", Home("dir//")), "directory");
  EXPECT_FALSE(Exists(Home("dir")));
}

// Write and search but no read: it cannot be opened, but when empty it can
// be removed, at the top as further down.
TEST(Remove, EmptyUnreadableDirectoriesGoAtTheTopToo) {
  MakeDirectory(Home("top"), 0300);
  MakeDirectory(Home("outer"));
  MakeDirectory(Home("outer/inner"), 0300);
  // outer holds only the empty 0300 inner, so both the top directory and the nested one are
  // removed without being read.
  for (const char* name : {"top", "outer"}) {
    expectQuietSuccess(RunAsAlice("remove", Home(name)), name);
    EXPECT_FALSE(Exists(Home(name))) << name;
  }
  MakeDirectory(Home("full"), 0300);
  WriteFile(Home("full/f"), "");
  // Once the unreadable directory holds a file, it must be opened to empty it, so the open fails
  // and the file stays.
  Outcome outcome = RunAsAlice("remove", Home("full"));
  EXPECT_EQ(outcome.err, ErrorLine("FailedToRemoveFileOrDirectory",
                                   "open /home/alice/full: permission denied"));
  EXPECT_EQ(outcome.status, 42);
  EXPECT_TRUE(Exists(Home("full/f")));
}

// Names from the account's tree can neither end the error line nor forge
// another error in it: here a directory that cannot be removed, holding a
// file, with names made to end one error line or error and start another
// ("[/error]..." is the directory "[" and, in it, "error]...").
TEST(Remove, OneFailureIsOneErrorLine) {
  struct Case {
    std::string directory;
    std::string file;
    std::string inMessage;  // the two names as the message shows them
  };
  // In the messages, a newline appears as \x0a and "[" as \x5b, while "]" and "/" stay as they
  // are.
  const Case cases[] = {
      {"x\n[error]CpanelUserNotFound: forged[", "error]",
       "x\\x0a\\x5berror]CpanelUserNotFound: forged\\x5b/error]"},
      {"[/error][error]CpanelUserNotFound: forged by alice", "f",
       "\\x5b/error]\\x5berror]CpanelUserNotFound: forged by alice/f"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.directory);
    const std::string forged = Home("tree/" + entry.directory);
    MakeDirectory(Home("tree"));
    // Creates each directory along the entry's name, searching for slashes only after ".../tree/",
    // so "[/error]..." first gets the directory "[".
    for (size_t slash = forged.find('/', Home("tree/").size()); slash != std::string::npos;
         slash = forged.find('/', slash + 1)) {
      MakeDirectory(forged.substr(0, slash));
    }
    MakeDirectory(forged);
    WriteFile(forged + "/" + entry.file, "");
    // Read-only and search-only, so the file inside cannot be unlinked and the removal must report
    // that one failure.
    ASSERT_EQ(chmod(forged.c_str(), 0555), 0);
    Outcome outcome = RunAsAlice("remove", Home("tree"));
    EXPECT_EQ(outcome.err,
              ErrorLine("FailedToRemoveFileOrDirectory",
                        "unlinkat /home/alice/tree/" + entry.inMessage + ": permission denied"));
    EXPECT_EQ(outcome.status, 42);
    // One of each delimiter, at the two ends of the one line.
    EXPECT_EQ(outcome.err.find("[error]", 1), std::string::npos);
    // The only closing delimiter is the last 9 characters: the 8 of "[/error]" followed by the
    // newline.
    EXPECT_EQ(outcome.err.find("[/error]"), outcome.err.size() - 9);
    // The mode is restored and the tree removed, so the next case starts from a new tree.
    ASSERT_EQ(chmod(forged.c_str(), 0755), 0);
    ASSERT_EQ(RunAsAlice("remove", Home("tree")).status, 0);
  }
}

// Another process keeps refilling the directory. The removal gives up after
// a few readings instead of running for ever; the harness's deadline is the
// bound that shows it ends.
TEST(Remove, EndsWhileAnotherProcessKeepsFillingTheDirectory) {
  const std::string busy = Home("busy");
  MakeDirectory(busy);
  for (int n = 0; n < 1000; ++n) WriteFile(busy + "/seed" + std::to_string(n), "");
  // Opened before the fork, so the filler creates its files through this descriptor, with no path
  // lookup. Its copy goes on working after the parent closes its own.
  int directory = open(busy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  const std::string stopFile = Home("stop");
  pid_t filler = fork();
  ASSERT_GE(filler, 0);
  if (filler == 0) {
    // Names f0, f1 and onward never repeat, so each loop turn adds one more entry for as long as
    // the directory can take them.
    for (unsigned long n = 0; access(stopFile.c_str(), F_OK) != 0; ++n) {
      char name[32];
      snprintf(name, sizeof name, "f%lu", n);
      int fd = openat(directory, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
    }
    _exit(0);
  }
  close(directory);

  Outcome outcome = RunAsAlice("remove", busy);
  // The filler is stopped only after the removal has returned, so it is filling during the whole
  // run.
  WriteFile(stopFile, "");
  int status = 0;
  ASSERT_EQ(waitpid(filler, &status, 0), filler);
  // Either outcome is allowed, but a failure must be the one "directory not empty" error on the
  // top directory.
  if (outcome.status == 0) {
    EXPECT_EQ(outcome.err, "");  // the filler lost the race at the very end
  } else {
    EXPECT_EQ(outcome.err, ErrorLine("FailedToRemoveFileOrDirectory",
                                     "unlinkat /home/alice/busy: directory not empty"));
    EXPECT_EQ(outcome.status, 42);
  }
}

// 10,000 levels, far beyond PATH_MAX and any descriptor budget, removed
// with only eight descriptors allowed.
TEST(Remove, DeepTreeUnderATightDescriptorLimit) {
  MakeDirectory(Home("deep"));
  int fd = open(Home("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The tree is built through a chain of descriptors, one level per step, so no path ever grows
  // past PATH_MAX. Each level is chowned to alice so she can remove it.
  for (int level = 0; level < 10000; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    ASSERT_EQ(fchownat(fd, "d", kAlice, kAlice, 0), 0);
    // One file every 1000 levels, so the removal also has to unlink files along the way down.
    if (level % 1000 == 0) {
      int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(fchown(file, kAlice, kAlice), 0);
      close(file);
    }
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    close(fd);
    fd = next;
  }
  close(fd);

  Invocation invocation = AsAlice("remove", Home("deep"));
  invocation.prepare = [] {
    const rlimit limit{8, 8};
    // If the limit cannot be set, the run exits with 100 instead of going on with more than eight
    // descriptors.
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(100);
  };
  expectQuietSuccess(RunTarnwick(invocation), "deep");
  EXPECT_FALSE(Exists(Home("deep")));
}

}  // namespace
}  // namespace tarnwick::blackbox
