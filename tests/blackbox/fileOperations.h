#pragma once

// Shorthands for the file operation tests: everything runs as alice.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <string>
#include <vector>

#include "harness.h"

namespace tarnwick::blackbox {

inline constexpr uid_t kAlice = 1001;
inline constexpr const char* kHome = "/home/alice";

inline Invocation AsAlice(const std::string& operation, const std::string& path,
                          std::vector<std::string> more = {}) {
  Invocation invocation;
  invocation.args = {"-user", "alice", "-operation", operation};
  if (!path.empty()) {
    invocation.args.push_back("-path");
    invocation.args.push_back(path);
  }
  invocation.args.insert(invocation.args.end(), more.begin(), more.end());
  return invocation;
}

inline Outcome RunAsAlice(const std::string& operation, const std::string& path,
                          std::vector<std::string> more = {}) {
  return RunTarnwick(AsAlice(operation, path, std::move(more)));
}

inline std::string Home(const std::string& name) { return std::string(kHome) + "/" + name; }

inline mode_t PermissionsOf(const std::string& path) { return Stat(path).st_mode & 07777; }

// The clock reading in temporary names is unknown to a test: ".temp.N.".
inline std::string MaskClock(std::string text) {
  const std::string marker = ".temp.";
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    size_t digits = at + marker.size();
    size_t end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > digits) text.replace(digits, end - digits, "N");
  }
  return text;
}

// Names starting with ".temp." in the directory.
inline std::vector<std::string> TemporariesIn(const std::string& directory) {
  std::vector<std::string> found;
  for (const std::string& name : ListDirectory(directory)) {
    if (name.starts_with(".temp.")) found.push_back(name);
  }
  return found;
}

// Whether the process or one of its children (the account's process)
// holds a file in the directory open: the writer's temporary, named or not
// ("DIRECTORY/#INODE (deleted)").
inline bool HoldsFileIn(pid_t pid, const std::string& directory) {
  std::vector<pid_t> holders = ChildrenOf(pid);
  holders.push_back(pid);
  bool found = false;
  for (pid_t holder : holders) {
    const std::string descriptors = "/proc/" + std::to_string(holder) + "/fd/";
    DIR* listing = opendir(descriptors.c_str());
    while (listing != nullptr && !found) {
      const dirent* entry = readdir(listing);
      if (entry == nullptr) break;
      char target[PATH_MAX] = {};
      found = readlink((descriptors + entry->d_name).c_str(), target, sizeof target - 1) > 0 &&
              std::string_view(target).starts_with(directory + "/");
    }
    if (listing != nullptr) closedir(listing);
  }
  return found;
}

// Waits until the writer has created its temporary in the directory, which
// it does before it reads its input; false if it does not within a minute,
// which only a very busy machine needs.
inline bool AwaitTemporary(pid_t pid, const std::string& directory) {
  for (int i = 0; i < 120'000; ++i) {
    if (HoldsFileIn(pid, directory)) return true;
    usleep(500);
  }
  return false;
}

inline void MakeLink(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
  ASSERT_EQ(lchown(path.c_str(), kAlice, kAlice), 0) << path;
}

}  // namespace tarnwick::blackbox
