#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

// A sanitizer build starts each process many times slower; one round in
// three does for its memory checks.
int roundsForThisBuild(int rounds) { return Sanitized() ? (rounds + 2) / 3 : rounds; }

// All fifty start, and wait for their input; then every input arrives at
// once. Each replacement succeeds, and the target is exactly one of them.
TEST(Concurrency, FiftyCreateFilesToOneTarget) {
  constexpr int kWriters = 50;
  const std::string path = Home("shared");
  WriteFile(path, "before");
  for (int round = 0; round < roundsForThisBuild(3); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> contents;
    std::vector<Running> writers;
    for (int i = 0; i < kWriters; ++i) {
      contents.push_back("writer " + std::to_string(i) + " " +
                         std::string(static_cast<size_t>(100 * i), static_cast<char>('a' + i % 26)));
      writers.push_back(StartTarnwick(AsAlice("create-file", path)));
    }
    for (int i = 0; i < kWriters; ++i) {
      ASSERT_EQ(write(writers[i].input, contents[i].data(), contents[i].size()),
                static_cast<ssize_t>(contents[i].size()));
      close(writers[i].input);
      writers[i].input = -1;
    }
    for (Running& writer : writers) {
      Outcome outcome = FinishTarnwick(writer);
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
    }
    const std::string now = ReadFile(path);
    EXPECT_NE(std::find(contents.begin(), contents.end(), now), contents.end())
        << now.size() << " bytes: " << now.substr(0, 20);
    EXPECT_EQ(ListDirectory(kHome), std::vector<std::string>{"shared"});
  }
}

// Starts every request, holds each just before its exec, and then lets
// them all go at once.
std::vector<Running> startTogether(const std::vector<Invocation>& requests) {
  std::vector<Running> running;
  for (Invocation request : requests) {
    request.prepare = [] { raise(SIGSTOP); };
    running.push_back(StartTarnwick(request));
    int status = 0;
    EXPECT_EQ(waitpid(running.back().pid, &status, WUNTRACED), running.back().pid);
    EXPECT_TRUE(WIFSTOPPED(status));
  }
  for (const Running& one : running) kill(one.pid, SIGCONT);
  return running;
}

// A wide tree, so that a removal takes long enough for the creations to
// happen in the middle of it.
void populate(const std::string& tree) {
  MakeDirectory(tree);
  for (int branch = 0; branch < 3; ++branch) {
    const std::string directory = tree + "/b" + std::to_string(branch);
    MakeDirectory(directory);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 2000; ++i) {
      const std::string name = std::to_string(i);
      ASSERT_EQ(mknodat(fd, name.c_str(), S_IFREG | 0644, 0), 0);
      ASSERT_EQ(fchownat(fd, name.c_str(), kAlice, kAlice, AT_SYMLINK_NOFOLLOW), 0);
    }
    close(fd);
  }
}

// Removals of one tree and of parts of it, all at once: whichever removes a
// directory first, the others find it gone, which is what they wanted.
TEST(Concurrency, OverlappingRemovalsAllSucceed) {
  const std::string tree = Home("tree");
  for (int round = 0; round < roundsForThisBuild(6); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    populate(tree);
    std::vector<Invocation> requests;
    for (const char* part : {"", "/b0", "/b1", "/b2", "", "/b1", ""}) {
      requests.push_back(AsAlice("remove", tree + part));
    }
    for (Running& one : startTogether(requests)) {
      Outcome outcome = FinishTarnwick(one);
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
    }
    EXPECT_FALSE(Exists(tree));
  }
}

// Removals of a tree race with creations of deep paths in it. None may
// crash or hang; each ends well or with one error line of its own code and
// 42.
TEST(Concurrency, RemoveAndCreateDirectoryOnOneTree) {
  const std::string tree = Home("tree");
  auto deepPath = [&tree](int branch, int depth) {
    std::string path = tree;
    for (int level = 0; level < depth; ++level) {
      path += "/b" + std::to_string((branch + level) % 3);
    }
    return path;
  };
  int failures = 0;
  for (int round = 0; round < roundsForThisBuild(6); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (!Exists(tree)) populate(tree);
    std::vector<Invocation> requests;
    for (int i = 0; i < 10; ++i) {
      requests.push_back(i % 4 == 0 ? AsAlice("remove", i == 0 ? tree : deepPath(i, 1))
                                    : AsAlice("create-directory", deepPath(i, 5 + i)));
    }
    std::vector<Running> running = startTogether(requests);
    for (size_t i = 0; i < running.size(); ++i) {
      Outcome outcome = FinishTarnwick(running[i]);
      EXPECT_EQ(outcome.out, "");
      if (outcome.status == 0) {
        EXPECT_EQ(outcome.err, "");
        continue;
      }
      ++failures;
      const std::string prefix = requests[i].args[3] == "remove"
                                     ? "[error]FailedToRemoveFileOrDirectory: "
                                     : "[error]FailedToCreateDirectory: ";
      EXPECT_EQ(outcome.status, 42) << outcome.err;
      EXPECT_TRUE(outcome.err.starts_with(prefix) &&
                  outcome.err.ends_with("[/error]\n") &&
                  outcome.err.find('\n') == outcome.err.size() - 1)
          << outcome.err;
    }
  }
  ::testing::Test::RecordProperty("failures", failures);
  // Whatever is left is alice's own, and removable.
  Outcome outcome = RunAsAlice("remove", tree);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(Exists(tree));
}

}  // namespace
}  // namespace tarnwick::blackbox
