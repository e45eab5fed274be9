/*
 * Black-box tests of tarnwick's read-only file operations, run as alice through the harness. Each
 * test builds files with the harness helpers, runs one operation, and compares standard output,
 * standard error and exit status with exact text. A success prints its result and ends with status
 * 0. A failure prints a single error line from ErrorLine and ends with status 42. Most tests walk
 * a table of cases and stream the case's name into each expectation, so that a failure names its
 * row. runIntoBoundedFile caps what a run may write, and splitAtNul checks the framing of list's
 * output.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

// An empty path counts as a missing one, for all nine operations. Each must fail before printing
// anything, and its message quotes the operation's own name.
TEST(FileOperations, EachRequiresAPath) {
  for (const char* operation : {"read-file", "list", "is-exist", "file-mode", "file-size",
                                "create-file", "create-directory", "touch", "remove"}) {
    Outcome outcome = RunAsAlice(operation, "");
    EXPECT_EQ(outcome.out, "") << operation;
    EXPECT_EQ(outcome.err,
              ErrorLine("ParameterRequired", std::string("-path parameter is required for the "
                                                         "operation \"") +
                                                 operation + "\""));
    EXPECT_EQ(outcome.status, 42) << operation;
  }
}

TEST(ReadFile, CopiesBytesUnchanged) {
  // The length is 3 MiB plus 17 bytes, an odd number, so a copy that drops or repeats a partial
  // tail cannot match by chance.
  std::string large(3 * 1024 * 1024 + 17, '\0');
  // Gives each byte a value that shifts along the string. For example, i = 1 gives 7919 >> 3 =
  // 989, which is stored as 989 mod 256 = 221.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) >> 3);
  struct Case {
    std::string name, content;
  };
  // The length 5 is given explicitly because the literal holds a NUL, and the string would
  // otherwise end there. The "empty" case checks that a zero-byte file gives empty output and
  // status 0.
  const Case cases[] = {{"binary", std::string("x\0y\n\xff", 5)}, {"empty", ""}, {"large", large}};
  for (const Case& entry : cases) {
    WriteFile(Home(entry.name), entry.content);
    Outcome outcome = RunAsAlice("read-file", Home(entry.name));
    // Uses a plain == rather than EXPECT_EQ, so that a mismatch on megabytes of data reports only
    // the case's name and the size received.
    EXPECT_TRUE(outcome.out == entry.content) << entry.name << ": " << outcome.out.size();
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST(ReadFile, FollowsLinksAndFailsInTheCopyForADirectory) {
  WriteFile(Home("target"), "linked content");
  MakeLink("target", Home("link"));
  Outcome linked = RunAsAlice("read-file", Home("link"));
  EXPECT_EQ(linked.out, "linked content");
  EXPECT_EQ(linked.status, 0);

  // Opening a directory succeeds, and only the read of its contents fails. That is why the error
  // is FailedToReadFileContent and the message names "read" rather than "open".
  MakeDirectory(Home("d"));
  Outcome directory = RunAsAlice("read-file", Home("d"));
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err,
            ErrorLine("FailedToReadFileContent", "read /home/alice/d: is a directory"));
  EXPECT_EQ(directory.status, 42);
}

// Makes a FIFO with mode 0640, owned by alice unless another owner is given. A failing ASSERT here
// returns only from this helper.
void makeFifo(const std::string& path, uid_t owner = kAlice) {
  ASSERT_EQ(mkfifo(path.c_str(), 0640), 0) << path;
  ASSERT_EQ(chown(path.c_str(), owner, owner), 0) << path;
}

// Runs with standard output into a file that may grow to 64 KiB at most, so
// that a read without end fails at once instead of filling memory.
Outcome runIntoBoundedFile(Invocation invocation) {
  // The file belongs to uid 990 with mode 0600, so the started process can open it for writing.
  const std::string output = "/srv/output";
  WriteFile(output, "", 0600, 990, 990);  // the caller's
  // This runs in the started process. It points standard output at the file and sets RLIMIT_FSIZE
  // to 64 KiB. Any failure ends the process with status 126, which no expected status matches.
  invocation.prepare = [output] {
    const rlimit limit{65536, 65536};
    int fd = open(output.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  };
  Outcome outcome = RunTarnwick(invocation);
  // Replaces whatever RunTarnwick collected with the file's contents, which is where standard
  // output actually went.
  outcome.out = ReadFile(output);
  return outcome;
}

// An account's FIFO or device holds nothing up: no operation waits for a
// writer, and only a regular file is copied, so no read goes on without end.
TEST(Inspecting, NeitherWaitsOnAFifoNorCopiesADevice) {
  makeFifo(Home("fifo"));
  makeFifo(Home(".sitekeep-identifier"));
  // Root's identifier is a FIFO owned by root (owner 0). A read that waited for a writer here
  // would hang the test, since nothing ever writes to it.
  makeFifo("/root/.sitekeep-identifier", 0);
  MakeLink("/dev/zero", Home("zero"));
  Invocation rootRead;
  // Without -user, the identifier read is root's.
  rootRead.args = {"-operation", "read-sitekeep-identifier"};

  struct Case {
    const char* name;
    Invocation invocation;
    std::string out;
    std::string err;
    int status;
  };
  const auto notRegular = [](const std::string& path) {
    return ErrorLine("FailedToReadFileContent", "read " + path + ": not a regular file");
  };
  // Every read of contents is refused with "not a regular file". Operations that only stat, namely
  // is-exist, file-mode and file-size, succeed on the FIFO and report mode 640 and size 0. list
  // opens the FIFO without blocking and fails only at getdents64.
  const Case cases[] = {
      {"read-file of a FIFO", AsAlice("read-file", Home("fifo")), "", notRegular(Home("fifo")), 42},
      {"read-file of /dev/zero", AsAlice("read-file", Home("zero")), "", notRegular(Home("zero")),
       42},
      {"the account's identifier", AsAlice("read-sitekeep-identifier", ""), "",
       notRegular(Home(".sitekeep-identifier")), 42},
      {"root's identifier", rootRead, "", notRegular("/root/.sitekeep-identifier"), 42},
      {"is-exist", AsAlice("is-exist", Home("fifo")), "1\n", "", 0},
      {"list", AsAlice("list", Home("fifo")), "",
       ErrorLine("FailedToListDirectory", "getdents64 /home/alice/fifo: not a directory"), 42},
      {"file-mode", AsAlice("file-mode", Home("fifo")), "640\n", "", 0},
      {"file-size", AsAlice("file-size", Home("fifo")), "0\n", "", 0},
  };
  for (const Case& entry : cases) {
    Outcome outcome = runIntoBoundedFile(entry.invocation);
    EXPECT_EQ(outcome.out, entry.out) << entry.name;
    EXPECT_EQ(outcome.err, entry.err) << entry.name;
    EXPECT_EQ(outcome.status, entry.status) << entry.name;
  }
}

// Not found is ENOENT alone: a parent that is a file, or a path that may not
// be read, takes the generic code.
TEST(Inspecting, SplitsNotFoundFromOtherFailures) {
  // Sets up four kinds of failure: a regular file used as a parent, a dangling link, bob's 0700
  // directory holding a file, and bob's 0600 file.
  WriteFile(Home("file"), "x");
  MakeLink("missing-target", Home("dangling"));
  MakeDirectory("/home/bob/private", 0700, 1002, 1002);
  WriteFile("/home/bob/private/f", "x", 0644, 1002, 1002);
  WriteFile("/home/bob/secret", "x", 0600, 1002, 1002);

  struct Case {
    const char* operation;
    const char* path;
    std::string out;
    std::string err;
    int status;
  };
  const auto line = ErrorLine;
  // ENOENT alone maps to each operation's FileNotFound code. ENOTDIR and EACCES map to the generic
  // code. is-exist turns ENOENT into "0\n" with status 0, including below a missing directory and
  // for a dangling link, but reports every other errno as a failure. list on a regular file opens
  // it fine and fails only at getdents64.
  const Case cases[] = {
      {"read-file", "/home/alice/missing", "",
       line("UnableToReadFileFileNotFound", "open /home/alice/missing: no such file or directory"), 42},
      {"read-file", "/home/alice/dangling", "",
       line("UnableToReadFileFileNotFound", "open /home/alice/dangling: no such file or directory"), 42},
      {"read-file", "/home/alice/file/x", "",
       line("FailedToOpenFile", "open /home/alice/file/x: not a directory"), 42},
      {"read-file", "/home/bob/secret", "",
       line("FailedToOpenFile", "open /home/bob/secret: permission denied"), 42},
      {"list", "/home/alice/missing", "",
       line("UnableToListDirectoryFileNotFound", "open /home/alice/missing: no such file or directory"), 42},
      {"list", "/home/alice/file/x", "",
       line("FailedToListDirectoryUnableToOpen", "open /home/alice/file/x: not a directory"), 42},
      {"list", "/home/bob/private", "",
       line("FailedToListDirectoryUnableToOpen", "open /home/bob/private: permission denied"), 42},
      {"list", "/home/alice/file", "",
       line("FailedToListDirectory", "getdents64 /home/alice/file: not a directory"), 42},
      {"is-exist", "/home/alice/missing", "0\n", "", 0},
      {"is-exist", "/home/alice/missing/below", "0\n", "", 0},
      {"is-exist", "/home/alice/dangling", "0\n", "", 0},
      {"is-exist", "/home/alice/file", "1\n", "", 0},
      {"is-exist", "/home/alice", "1\n", "", 0},
      {"is-exist", "/home/alice/file/x", "",
       line("FailedToCheckFileOrDirectoryExistence", "open /home/alice/file/x: not a directory"), 42},
      {"is-exist", "/home/bob/secret", "",
       line("FailedToCheckFileOrDirectoryExistence", "open /home/bob/secret: permission denied"), 42},
      {"file-mode", "/home/alice/missing", "",
       line("UnableToGetFileModeFileNotFound", "stat /home/alice/missing: no such file or directory"), 42},
      {"file-mode", "/home/alice/file/x", "",
       line("FailedToGetFileMode", "stat /home/alice/file/x: not a directory"), 42},
      {"file-mode", "/home/bob/private/f", "",
       line("FailedToGetFileMode", "stat /home/bob/private/f: permission denied"), 42},
      {"file-size", "/home/alice/dangling", "",
       line("UnableToGetFileSizeFileNotFound", "stat /home/alice/dangling: no such file or directory"), 42},
      {"file-size", "/home/alice/file/x", "",
       line("FailedToStatFileSize", "stat /home/alice/file/x: not a directory"), 42},
      {"file-size", "/home/bob/private/f", "",
       line("FailedToStatFileSize", "stat /home/bob/private/f: permission denied"), 42},
  };
  for (const Case& entry : cases) {
    Outcome outcome = RunAsAlice(entry.operation, entry.path);
    EXPECT_EQ(outcome.out, entry.out) << entry.operation << " " << entry.path;
    EXPECT_EQ(outcome.err, entry.err) << entry.operation << " " << entry.path;
    EXPECT_EQ(outcome.status, entry.status) << entry.operation << " " << entry.path;
  }
}

// Splits output in which every name is terminated by a NUL. For example, "a\0b\0" gives {"a", "b"}
// with start == 4 == size. For "a\0b", the piece "b" is dropped and the final EXPECT fails,
// because start is 2 and size is 3.
std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
    names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "output does not end in a NUL";
  return names;
}

TEST(List, WritesEachNameWithOneNulAndNothingElse) {
  MakeDirectory(Home("d"));
  WriteFile(Home("d/a"), "1");
  MakeDirectory(Home("d/b"));
  // The relative target does not exist, so listing the link succeeds only if the link itself is
  // examined rather than followed.
  MakeLink("nowhere", Home("d/c"));  // listed, not followed
  WriteFile(Home("d/with space\nand newline"), "");
  Outcome outcome = RunAsAlice("list", Home("d"));
  std::vector<std::string> names = splitAtNul(outcome.out);
  // Sorted because the order of directory entries is not fixed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, ListDirectory(Home("d")));
  // Exactly the four entries created, so "." and ".." are not written. The name with a space and a
  // newline comes through whole because NUL is the only separator.
  EXPECT_EQ(names.size(), 4U);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);

  MakeDirectory(Home("empty"));
  // An empty directory writes nothing at all, not even a lone NUL.
  Outcome empty = RunAsAlice("list", Home("empty"));
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(empty.status, 0);
}

TEST(List, FailsWholeWhenEntriesCannotBeExamined) {
  // Readable but not searchable: the names come, their status does not.
  MakeDirectory(Home("unsearchable"), 0755);
  WriteFile(Home("unsearchable/a"), "");
  // The mode is dropped to 0644 only after the file is in place, since a file cannot be created in
  // a directory that cannot be searched. Output stays empty: names already read are not printed
  // when a later fstatat fails.
  ASSERT_EQ(chmod(Home("unsearchable").c_str(), 0644), 0);
  Outcome outcome = RunAsAlice("list", Home("unsearchable"));
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, ErrorLine("FailedToListDirectory",
                                   "fstatat /home/alice/unsearchable/a: permission denied"));
  EXPECT_EQ(outcome.status, 42);
}

TEST(FileModeAndSize, ReportTheTargetOfALink) {
  struct Case {
    const char* name;
    mode_t mode;
    std::string content;
    std::string modeText;
  };
  // Only the permission bits are printed, in octal without leading zeros. 04755 prints as "755",
  // and mode 0 prints as "0".
  const Case cases[] = {
      {"setuid", 04755, "hello", "755\n"},
      {"private", 0600, "", "600\n"},
      {"none", 0, "ab", "0\n"},
  };
  for (const Case& entry : cases) {
    WriteFile(Home(entry.name), entry.content, entry.mode);
    std::string link = Home(std::string(entry.name) + ".link");
    // The link's relative target resolves inside alice's home, so the link path must report the
    // same mode and size as the file.
    MakeLink(entry.name, link);
    for (const std::string& path : {Home(entry.name), link}) {
      Outcome mode = RunAsAlice("file-mode", path);
      EXPECT_EQ(mode.out, entry.modeText) << path;
      EXPECT_EQ(mode.err, "");
      EXPECT_EQ(mode.status, 0);
      Outcome size = RunAsAlice("file-size", path);
      EXPECT_EQ(size.out, std::to_string(entry.content.size()) + "\n") << path;
      EXPECT_EQ(size.err, "");
      EXPECT_EQ(size.status, 0);
    }
  }
  // alice's home is expected at 711, the mode the harness gives it.
  Outcome directory = RunAsAlice("file-mode", kHome);
  EXPECT_EQ(directory.out, "711\n");
}

}  // namespace
}  // namespace tarnwick::blackbox
