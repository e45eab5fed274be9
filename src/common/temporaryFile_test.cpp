/*
 * Tests the temporary writer: the names it gives temporaries, including the cut to 250 bytes and
 * the process end when that cut loses the extension, and WriteFileUsingTemporary against a real
 * directory under /tmp. Each writer test gets a fresh directory from SetUp, feeds its content
 * through a pipe, and checks the target's content, the captured error line and which names remain.
 * The fallback test runs the writer in a forked child under a seccomp filter, so the refusals the
 * filter installs never reach the test process itself.
 */
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "common/fd.h"
#include "common/temporaryFile.h"

namespace tarnwick::common {
namespace {

constexpr int64_t kNanoseconds = 1734300000123456789;  // 19 digits
// ".temp." is 6 bytes, the clock 19 and the dot 1, so this prefix is 26 bytes and leaves 224 bytes
// for the base within 250.
constexpr std::string_view kPrefix = ".temp.1734300000123456789.";

TEST(TemporaryFileName, IsPrefixClockAndBase) {
  EXPECT_EQ(GetTemporaryFileName("index.html", kNanoseconds),
            std::string(kPrefix) + "index.html");
  EXPECT_EQ(GetTemporaryFileName("x", 7), ".temp.7.x");
}

TEST(TemporaryFileName, CutsTheBaseFromTheFrontToTwoHundredFifty) {
  struct Case {
    std::string base;
    std::string keptBase;
  };
  const std::string letters224(224, 'a');
  // Worked case: 296 q plus ".txt" is a 300-byte base and a 326-byte name, so the cut drops the
  // first 76 bytes and keeps 220 q with the extension. The 300 n without an extension are cut the
  // same way to 224, and no extension check runs.
  const Case cases[] = {
      {letters224, letters224},                  // exactly 250: whole
      {"z" + letters224, letters224},            // 251: loses its first byte
      {std::string(296, 'q') + ".txt", std::string(220, 'q') + ".txt"},
      {std::string(300, 'n'), std::string(224, 'n')},  // no extension: not compared
  };
  for (const Case& entry : cases) {
    std::string name = GetTemporaryFileName(entry.base, kNanoseconds);
    EXPECT_EQ(name, std::string(kPrefix) + entry.keptBase) << "base size " << entry.base.size();
    EXPECT_LE(name.size(), 250U);
  }
}

TEST(TemporaryFileNameDeathTest, EndsTheProcessWhenTheCutLosesTheExtension) {
  // A 299-byte extension: the cut keeps 224 bytes, all after the last ".".
  const std::string base = "a." + std::string(298, 'b');
  const std::string line = "\\[error\\]FileExtensionsNotMatch: the extension '\\." +
                           std::string(298, 'b') + "' does not match '\\." +
                           std::string(224, 'b') + "'\\[/error\\]\n";
  // Both the exit code and the whole stderr line are matched, with the regex anchored at both
  // ends, which is why the dots and brackets in the expected line are escaped.
  EXPECT_EXIT(GetTemporaryFileName(base, kNanoseconds), testing::ExitedWithCode(42),
              "^" + line + "$");
}

class WriterTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so after the call pattern holds the name of the created
    // directory.
    char pattern[] = "/tmp/tarnwick-writer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(directory_, error);
    ASSERT_FALSE(error) << error.message();
  }

  static std::string read(const std::string& path) {
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string content;
    char buffer[256];
    ssize_t count = 0;
    // A path that cannot be opened reads as empty, and reading follows symbolic links; the
    // planted-link check relies on that.
    while (file.Valid() && (count = ::read(file.Get(), buffer, sizeof buffer)) > 0) {
      content.append(buffer, static_cast<size_t>(count));
    }
    return content;
  }
  static void write(const std::string& path, std::string_view content) {
    UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.Valid());
    ASSERT_EQ(::write(file.Get(), content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
  }
  // A pipe that yields content and then its end.
  static UniqueFd reader(std::string_view content) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // All of content is written before anyone reads, so it must fit in the pipe's buffer. Closing
    // the write end afterwards lets the writer see the end of input once the content has been
    // read.
    EXPECT_EQ(::write(ends[1], content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    close(ends[1]);
    return UniqueFd(ends[0]);
  }

  std::string directory_;
};

TEST_F(WriterTest, WritesNeitherIntoAPlantedFileNorThroughAPlantedLink) {
  const std::string target = directory_ + "/notes.txt";
  const std::string temporary = directory_ + "/" + std::string(kPrefix) + "notes.txt";
  const std::string elsewhere = directory_ + "/elsewhere";
  write(target, "old");
  write(elsewhere, "untouched");

  // Whether the writer starts with an unnamed file or a named one, naming it ends in the exclusive
  // open at the taken name. Both planted kinds therefore fail with the same "file exists" line
  // before the target is touched.
  for (bool link : {false, true}) {
    if (link) {
      // The regular file planted in the first round is swapped for a symbolic link to elsewhere.
      ASSERT_EQ(unlink(temporary.c_str()), 0);
      ASSERT_EQ(symlink(elsewhere.c_str(), temporary.c_str()), 0);
    } else {
      write(temporary, "planted");
    }
    UniqueFd input = reader("new");
    testing::internal::CaptureStderr();
    MaybeError error = WriteFileUsingTemporary(target, input.Get(), 0644, kAnySize, kNanoseconds);
    std::string err = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(err, "[error]FailedToCreateTemporaryFile: open " + temporary +
                       ": file exists[/error]\n");
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(read(elsewhere), "untouched");
  }
  // Read through the link, the temporary's name shows elsewhere's content, so the link is still
  // there and nothing was written through it.
  EXPECT_EQ(read(temporary), "untouched");  // the planted link stays, unfollowed
}

TEST_F(WriterTest, ReplacesThroughTheTemporaryAndLeavesNoneBehind) {
  const std::string target = directory_ + "/notes.txt";
  write(target, "old");
  UniqueFd input = reader("new content");
  testing::internal::CaptureStderr();
  MaybeError error = WriteFileUsingTemporary(target, input.Get(), 0600, kAnySize, kNanoseconds);
  // On success nothing is written to standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(read(target), "new content");
  // After the rename, no name with the temporary's prefix is left in the directory.
  EXPECT_NE(access((directory_ + "/" + std::string(kPrefix) + "notes.txt").c_str(), F_OK), 0);
}

// Refuses, from here on in this process, openat with O_TMPFILE (as a file
// system without unnamed files does) or every linkat (as without /proc and
// without the capability), each with errnum. Ends the process unless the
// refusal is seen to work in directory.
void refuse(bool unnamedFiles, int errnum, const std::string& directory) {
  // seccomp makes the refused call fail with errnum as its errno.
  const uint32_t answer = SECCOMP_RET_ERRNO | static_cast<uint32_t>(errnum);
  const uint32_t number = unnamedFiles ? __NR_openat : __NR_linkat;
  // O_TMPFILE includes O_DIRECTORY; openat's flags are its third argument.
  const uint32_t flags = static_cast<uint32_t>(unnamedFiles ? O_TMPFILE : 0);
  // The filter loads the call number and, on any other call, jumps four instructions ahead to
  // allow. On a match it loads the word at the third argument, masks it with flags and refuses
  // only when all of flags are set. For linkat flags is 0, so every linkat is refused; for openat
  // only calls that carry all the bits of O_TMPFILE are refused.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, flags),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, flags, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, answer),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  // No-new-privileges must be set before a process without privilege may install a seccomp filter.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    // Exit codes 3 and 4 reach the parent as a non-zero status, which fails its check.
    _exit(3);
  }
  // The check call must fail with exactly errnum; any other result or errno ends the child.
  const int refused =
      unnamedFiles ? openat(AT_FDCWD, directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
                   : linkat(AT_FDCWD, directory.c_str(), AT_FDCWD, "/no/such/place", 0);
  if (refused != -1 || errno != errnum) _exit(4);
}

// Where the file system has no unnamed files, or no link can be made to
// one, the writer goes through a named temporary as before and leaves none
// behind.
TEST_F(WriterTest, FallsBackToANamedTemporary) {
  struct Case {
    const char* name;
    bool unnamedFiles;
    int errnum;
  };
  // In the first case the writer must create the temporary by name at once. In the second the
  // unnamed file is filled but cannot be linked, so its content is copied into a named temporary.
  const Case cases[] = {{"no unnamed files", true, EOPNOTSUPP}, {"no link", false, ENOSYS}};
  const std::string target = directory_ + "/notes.txt";
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    write(target, "old");
    UniqueFd input = reader("new content");
    // The writer runs in a child because the filter lasts for the rest of the process; the child
    // inherits the pipe and works in the same directory the parent checks.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      refuse(entry.unnamedFiles, entry.errnum, directory_);
      // With umask 022 the requested 0600 is kept whole, so the mode checked below is exactly the
      // permission the writer asked for.
      umask(022);
      // _exit ends the child without running exit handlers or test-framework teardown in it. The
      // status is 0 only when the write succeeded.
      _exit(WriteFileUsingTemporary(target, input.Get(), 0600).has_value() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read(target), "new content");
    struct stat written {};
    ASSERT_EQ(stat(target.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600U);
    std::vector<std::string> names;
    for (const auto& found : std::filesystem::directory_iterator(directory_)) {
      names.push_back(found.path().filename());
    }
    // Only the target remains: the named temporary was renamed onto it, and nothing else was left
    // behind.
    EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
  }
}

}  // namespace
}  // namespace tarnwick::common
