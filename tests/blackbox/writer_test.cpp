#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileOperations.h"
#include "harness.h"

namespace tarnwick::blackbox {
namespace {

Outcome createFile(const std::string& path, std::string input, mode_t mask = 022) {
  Invocation invocation = AsAlice("create-file", path);
  invocation.input = std::move(input);
  invocation.umask = mask;
  return RunTarnwick(invocation);
}

void expectCreated(const Outcome& outcome, const std::string& path, const std::string& content,
                   mode_t mode) {
  EXPECT_EQ(outcome.err, "") << path;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 0);
  struct stat status = Stat(path);
  EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
  EXPECT_EQ(status.st_mode & 07777, mode) << path;
  EXPECT_EQ(status.st_uid, kAlice);
  EXPECT_EQ(status.st_gid, kAlice);
  EXPECT_TRUE(ReadFile(path) == content) << path;
}

// A small file system of alice's own, to provoke a full disk or a rename
// across file systems.
void mountSmall(const std::string& path, const char* size) {
  MakeDirectory(path);
  std::string options = std::string("size=") + size + ",mode=0755,uid=1001,gid=1001";
  ASSERT_EQ(mount("tarnwick-small", path.c_str(), "tmpfs", 0, options.c_str()), 0);
}

TEST(CreateFile, CreatesWithTheUmaskApplied) {
  expectCreated(createFile(Home("new022"), std::string("some\0bytes", 10)), Home("new022"),
                std::string("some\0bytes", 10), 0644);
  expectCreated(createFile(Home("new077"), "x", 077), Home("new077"), "x", 0600);
  expectCreated(createFile(Home("empty"), ""), Home("empty"), "", 0644);

  std::string large(5 * 1024 * 1024 + 3, 'L');
  expectCreated(createFile(Home("large"), large), Home("large"), large, 0644);

  // A bare name lands in the working directory.
  Invocation relative = AsAlice("create-file", "notes.txt", {"-work-dir", kHome});
  relative.input = "relative";
  expectCreated(RunTarnwick(relative), Home("notes.txt"), "relative", 0644);
  EXPECT_EQ(TemporariesIn(kHome), std::vector<std::string>{});
}

TEST(CreateFile, ReplacesWhateverStoodThere) {
  WriteFile(Home("file"), "old content", 0755, 1002, 1002);  // bob's, in alice's directory
  expectCreated(createFile(Home("file"), "new"), Home("file"), "new", 0644);

  WriteFile(Home("pointed-to"), "left alone");
  MakeLink("pointed-to", Home("link"));
  expectCreated(createFile(Home("link"), "new"), Home("link"), "new", 0644);
  EXPECT_EQ(ReadFile(Home("pointed-to")), "left alone");

  MakeDirectory(Home("tree"));
  MakeDirectory(Home("tree/sub"));
  WriteFile(Home("tree/sub/f"), "x");
  MakeLink("/home/alice/pointed-to", Home("tree/sub/out"));
  expectCreated(createFile(Home("tree"), "was a tree"), Home("tree"), "was a tree", 0644);
  EXPECT_EQ(ReadFile(Home("pointed-to")), "left alone");
  EXPECT_EQ(TemporariesIn(kHome), std::vector<std::string>{});
}

TEST(CreateFile, FailsToCreateTheTemporaryWithoutAPlaceForIt) {
  Outcome missing = createFile(Home("no/such/dir/f"), "x");
  EXPECT_EQ(MaskClock(missing.err),
            ErrorLine("FailedToCreateTemporaryFile",
                      "open /home/alice/no/such/dir/.temp.N.f: no such file or directory"));
  EXPECT_EQ(missing.status, 42);
  EXPECT_FALSE(Exists(Home("no")));

  MakeDirectory(Home("readonly"), 0555);
  WriteFile(Home("readonly/f"), "kept");
  Outcome denied = createFile(Home("readonly/f"), "x");
  EXPECT_EQ(MaskClock(denied.err),
            ErrorLine("FailedToCreateTemporaryFile",
                      "open /home/alice/readonly/.temp.N.f: permission denied"));
  EXPECT_EQ(denied.status, 42);
  EXPECT_EQ(ReadFile(Home("readonly/f")), "kept");
}

TEST(CreateFile, RemovesTheTemporaryWhenTheCopyFails) {
  mountSmall(Home("small"), "64k");
  WriteFile(Home("small/f"), "kept");
  Outcome outcome = createFile(Home("small/f"), std::string(1024 * 1024, 'x'));
  EXPECT_EQ(MaskClock(outcome.err),
            ErrorLine("FailedToWriteIntoTemporaryFile",
                      "write /home/alice/small/.temp.N.f: no space left on device"));
  EXPECT_EQ(outcome.status, 42);
  EXPECT_EQ(ReadFile(Home("small/f")), "kept");
  EXPECT_EQ(TemporariesIn(Home("small")), std::vector<std::string>{});
}

// The cut of long base names: 224 bytes are kept whole, more lose bytes at
// the front but keep the extension, and a cut through the extension ends
// the process before anything exists.
TEST(CreateFile, LongBaseNames) {
  const std::string base224(224, 'a');
  expectCreated(createFile(Home(base224), "224"), Home(base224), "224", 0644);
  const std::string base225(225, 'b');
  expectCreated(createFile(Home(base225), "225"), Home(base225), "225", 0644);

  // 300 bytes pass the check but exceed what the file system takes: the
  // removal of the target says so, and the temporary goes.
  const std::string base300 = std::string(296, 'c') + ".txt";
  Outcome tooLong = createFile(Home(base300), "300");
  EXPECT_EQ(tooLong.err, ErrorLine("FailedToRemoveOriginalFile",
                                   "unlink /home/alice/" + base300 + ": file name too long"));
  EXPECT_EQ(tooLong.status, 42);
  EXPECT_EQ(TemporariesIn(kHome), std::vector<std::string>{});

  const std::string longExtension = "d." + std::string(298, 'e');
  Outcome cut = createFile(Home(longExtension), "x");
  EXPECT_EQ(cut.err, ErrorLine("FileExtensionsNotMatch", "the extension '." +
                                                             std::string(298, 'e') +
                                                             "' does not match '." +
                                                             std::string(224, 'e') + "'"));
  EXPECT_EQ(cut.status, 42);
  EXPECT_EQ(TemporariesIn(kHome), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(kHome), (std::vector<std::string>{base224, base225}));
}

TEST(CreateFile, RefusesAPathEndingInASlash) {
  MakeDirectory(Home("d"));
  WriteFile(Home("d/inside"), "kept");
  Outcome outcome = createFile(Home("d/"), "x");
  EXPECT_EQ(outcome.err,
            ErrorLine("FailedToCreateTemporaryFile", "open /home/alice/d/: is a directory"));
  EXPECT_EQ(outcome.status, 42);
  EXPECT_EQ(ReadFile(Home("d/inside")), "kept");
  EXPECT_EQ(ListDirectory(Home("d")), std::vector<std::string>{"inside"});
  EXPECT_EQ(TemporariesIn(kHome), std::vector<std::string>{});
}

// A directory that may be written and searched but not read takes the new
// file; only the flush of the directory is left out there.
TEST(CreateFile, WritesIntoADirectoryThatMayNotBeRead) {
  MakeDirectory(Home("wx"), 0300);
  WriteFile(Home("wx/f"), "old");
  expectCreated(createFile(Home("wx/f"), "new"), Home("wx/f"), "new", 0644);
  expectCreated(createFile(Home("wx/g"), "fresh"), Home("wx/g"), "fresh", 0644);
  EXPECT_EQ(ListDirectory(Home("wx")), (std::vector<std::string>{"f", "g"}));
}

// "link/.." leads where the link's target leads, not where the text points:
// the temporary is made beside the target that the kernel finds, here on
// another file system than the text's directory.
TEST(CreateFile, ReplacesWhereTheKernelFindsTheTarget) {
  mountSmall(Home("other"), "1m");
  MakeDirectory(Home("other/sub"));
  MakeLink("/home/alice/other/sub", Home("link"));
  WriteFile(Home("other/file"), "old");
  MakeDirectory(Home("other/dir"));
  WriteFile(Home("other/dir/f"), "x");

  for (const std::string name : {"file", "dir", "fresh"}) {
    expectCreated(createFile(Home("link/../" + name), "new " + name), Home("other/" + name),
                  "new " + name, 0644);
  }
  EXPECT_EQ(ListDirectory(Home("other")),
            (std::vector<std::string>{"dir", "file", "fresh", "sub"}));
  EXPECT_EQ(ListDirectory(kHome), (std::vector<std::string>{"link", "other"}));
}

// Readers running beside a stream of replacements always find the file,
// whole: the old content or the new, never nothing.
TEST(CreateFile, ConcurrentReadersNeverMissTheFile) {
  const std::string path = Home("busy");
  const std::string content(4096, 'v');
  WriteFile(path, content);
  constexpr int kReaders = 4;
  // A sanitizer build starts many times slower; fewer reads still overlap
  // dozens of replacements.
  const int kReadsEach = Sanitized() ? 60 : 300;
  std::vector<pid_t> readers;
  for (int i = 0; i < kReaders; ++i) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int bad = 0;
      for (int read = 0; read < kReadsEach; ++read) {
        Outcome outcome = RunAsAlice("read-file", path);
        if (outcome.status != 0 || outcome.out != content) ++bad;
      }
      _exit(std::min(bad, 100));
    }
    readers.push_back(child);
  }
  int writes = 0;
  int failedWrites = 0;
  int badReads = 0;
  while (!readers.empty()) {
    if (createFile(path, content).status != 0) ++failedWrites;
    ++writes;
    for (auto reader = readers.begin(); reader != readers.end();) {
      int status = 0;
      if (waitpid(*reader, &status, WNOHANG) == *reader) {
        badReads += WIFEXITED(status) ? WEXITSTATUS(status) : 100;
        reader = readers.erase(reader);
      } else {
        ++reader;
      }
    }
  }
  EXPECT_EQ(badReads, 0) << "over " << writes << " replacements";
  EXPECT_EQ(failedWrites, 0);
  EXPECT_GT(writes, 50);
}

}  // namespace
}  // namespace tarnwick::blackbox
