#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "common/directoryEntries.h"
#include "common/fd.h"
#include "common/paths.h"
#include "common/removeAll.h"

namespace tarnwick::common {
namespace {

// Directories kept open down the tree. Deeper down, the oldest are closed and
// found again through ".." on the way back, so that neither the depth nor a
// low descriptor limit stops the removal.
constexpr size_t kOpenDirectoriesMax = 32;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// How often one directory is read while each pass removes entries but
// leaves it not empty: someone who keeps refilling it cannot keep the
// removal going for ever.
constexpr int kReadingsMax = 4;

bool endsWithDot(std::string_view path) {
  return path == "." || path.ends_with("/.");
}

struct Directory {
  UniqueFd fd;
  std::string name;  // in its parent
  dev_t device = 0;  // noted when its descriptor is closed
  ino_t inode = 0;
  std::vector<std::string> subdirectories;  // read, still to be removed
  bool read = false;
  int readings = 0;
  bool removedSome = false;  // in this reading
  bool failed = false;       // something below stays
};

class TreeRemover {
 public:
  explicit TreeRemover(std::string root) : root_(std::move(root)) {}

  MaybeError Remove(UniqueFd top) {
    push(std::move(top), root_);
    buffer_ = AllocateDirectoryBuffer();
    while (!stack_.empty()) {
      Directory& current = stack_.back();
      if (!current.read) readEntries(current);
      if (!current.subdirectories.empty()) {
        std::string name = std::move(current.subdirectories.back());
        current.subdirectories.pop_back();
        descend(name);
      } else if (!removeCurrent()) {
        break;
      }
    }
    return first_;
  }

 private:
  // Only the first failure is reported, so only its path is ever built.
  void fail(std::string_view call, size_t depth, std::string_view name, int errnum) {
    if (first_) return;
    std::string path = pathAt(depth);
    if (!name.empty()) path = JoinPath(path, name);
    first_ = SystemError(call, path, errnum);
  }
  void failInCurrent(std::string_view call, std::string_view name, int errnum) {
    fail(call, stack_.size() - 1, name, errnum);
  }

  // The path of the directory at depth, for messages only.
  std::string pathAt(size_t depth) const {
    std::string path = root_;
    for (size_t i = 1; i <= depth; ++i) {
      if (!path.ends_with('/')) path.push_back('/');
      path.append(stack_[i].name);
    }
    return path;
  }

  void push(UniqueFd fd, std::string name) {
    Directory& pushed = stack_.emplace_back();
    pushed.fd = std::move(fd);
    pushed.name = std::move(name);
    if (stack_.size() - firstOpen_ > kOpenDirectoriesMax) closeOldest();
  }

  // Notes which directory it was, to know it again when it is reopened.
  bool closeOldest() {
    if (firstOpen_ + 1 >= stack_.size()) return false;
    Directory& oldest = stack_[firstOpen_];
    struct stat status {};
    if (fstat(oldest.fd.Get(), &status) != 0) return false;
    oldest.device = status.st_dev;
    oldest.inode = status.st_ino;
    oldest.fd.Reset();
    ++firstOpen_;
    return true;
  }

  // Non-directories go at once; directories are noted and emptied one after
  // the other once the reading is over, so that one buffer serves them all.
  void readEntries(Directory& current) {
    DirectoryReader reader(current.fd.Get(), {buffer_.get(), kDirectoryBufferSize});
    DirectoryEntry entry;
    while (reader.Next(entry)) {
      // NOLINTNEXTLINE(bugprone-branch-clone): a directory is noted whether its type or the unlink (EISDIR) tells.
      if (entry.Type == DT_DIR) {
        current.subdirectories.emplace_back(entry.Name);
      } else if (unlinkat(current.fd.Get(), entry.Name.data(), 0) == 0) {
        current.removedSome = true;
      } else if (errno == EISDIR) {
        current.subdirectories.emplace_back(entry.Name);
      } else if (errno != ENOENT) {
        current.failed = true;
        failInCurrent("unlinkat", entry.Name, errno);
      }
    }
    // A directory that someone else removed meanwhile reads as ENOENT: gone
    // is what was wanted.
    if (reader.Failure() != 0 && reader.Failure() != ENOENT) {
      current.failed = true;
      failInCurrent("getdents64", {}, reader.Failure());
    }
    current.read = true;
    ++current.readings;
  }

  void descend(const std::string& name) {
    int parent = stack_.back().fd.Get();
    int fd = openat(parent, name.c_str(), kDirectoryFlags);
    while (fd < 0 && errno == EMFILE && closeOldest()) {
      fd = openat(parent, name.c_str(), kDirectoryFlags);
    }
    if (fd >= 0) {
      push(UniqueFd(fd), name);
      return;
    }
    const int openError = errno;
    if (openError == ENOENT) return;
    // No longer a directory, or one that cannot be read but may be empty.
    const int flags = openError == ENOTDIR || openError == ELOOP ? 0 : AT_REMOVEDIR;
    if (unlinkat(parent, name.c_str(), flags) == 0 || errno == ENOENT) {
      stack_.back().removedSome = true;
      return;
    }
    stack_.back().failed = true;
    if (flags == 0) {
      failInCurrent("unlinkat", name, errno);
    } else {
      failInCurrent("openat", name, openError);
    }
  }

  // Removes the emptied directory on top from its parent and pops it. False
  // when the parent can no longer be reached.
  bool removeCurrent() {
    const size_t depth = stack_.size() - 1;
    int parent = AT_FDCWD;
    if (depth > 0) {
      if (depth - 1 < firstOpen_ && !reopenParent()) return false;
      parent = stack_[depth - 1].fd.Get();
    }
    Directory& current = stack_.back();
    if (unlinkat(parent, current.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      // Removing entries while reading may make the reading skip some.
      if (errno == ENOTEMPTY && current.removedSome && !current.failed &&
          current.readings < kReadingsMax && rewind(current)) {
        return true;
      }
      fail("unlinkat", depth, {}, errno);
      if (depth > 0) stack_[depth - 1].failed = true;
    } else if (depth > 0) {
      stack_[depth - 1].removedSome = true;
    }
    stack_.pop_back();
    return true;
  }

  bool rewind(Directory& current) {
    if (lseek(current.fd.Get(), 0, SEEK_SET) != 0) return false;
    current.read = false;
    current.removedSome = false;
    return true;
  }

  // The parent through "..", checked to be the directory that was left.
  bool reopenParent() {
    const size_t depth = stack_.size() - 1;
    Directory& parent = stack_[depth - 1];
    UniqueFd fd(openat(stack_.back().fd.Get(), "..", kDirectoryFlags));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0) {
      fail("openat", depth, "..", errno);
      return false;
    }
    if (status.st_dev != parent.device || status.st_ino != parent.inode) {
      if (!first_) {
        first_ = Error("directory " + pathAt(depth - 1) + " was moved during the removal");
      }
      return false;
    }
    parent.fd = std::move(fd);
    firstOpen_ = depth - 1;
    return true;
  }

  std::string root_;
  std::vector<Directory> stack_;
  size_t firstOpen_ = 0;
  std::unique_ptr<char[]> buffer_;
  MaybeError first_;
};

}  // namespace

MaybeError RemoveAll(std::string_view path) {
  if (endsWithDot(path)) return SystemError("remove", path, EINVAL);
  std::string target(TrimTrailingSlashes(path));
  // A trailing "/" names a directory, as everywhere else: a file standing
  // there, or a link to one, is kept. A link to a directory is removed
  // itself below, never what it leads to.
  if (target.size() < path.size()) {
    struct stat status {};
    if (stat(std::string(path).c_str(), &status) != 0) {
      if (errno == ENOENT) return std::nullopt;
      return SystemError("remove", path, errno);
    }
  }
  if (unlink(target.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  const int unlinkError = errno;
  // EPERM and EACCES: the name may stay, but a directory's content may go.
  if (unlinkError != EISDIR && unlinkError != EPERM && unlinkError != EACCES) {
    return SystemError("unlink", target, unlinkError);
  }
  UniqueFd top(open(target.c_str(), kDirectoryFlags));
  if (!top.Valid()) {
    const int openError = errno;
    if (openError == ENOENT) return std::nullopt;
    if (openError == ENOTDIR || openError == ELOOP) {
      return SystemError("unlink", target, unlinkError);
    }
    // One that cannot be read may still be empty, as further down.
    if (rmdir(target.c_str()) == 0 || errno == ENOENT) return std::nullopt;
    return SystemError("open", target, openError);
  }
  return TreeRemover(std::move(target)).Remove(std::move(top));
}

}  // namespace tarnwick::common
