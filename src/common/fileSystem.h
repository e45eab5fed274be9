#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string_view>

#include "common/errors.h"
#include "common/fd.h"

namespace tarnwick::common {

// Opens for reading only, following symbolic links, without waiting: a FIFO
// opens at once, writer or not. "open PATH: ..." on failure.
Result<UniqueFd> OpenForReading(const std::string& path);

// The status of path, following symbolic links; "stat PATH: ..." on failure.
Result<struct stat> GetStatus(const std::string& path);

// Makes path and every missing directory above it, each with permission.
// An existing directory, also behind a symbolic link, is left as it is.
MaybeError MakeDirectoryAll(std::string_view path, mode_t permission);

// Sets the umask and puts the previous one back on every way out.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : previous_(umask(mask)) {}
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;
  ~UmaskGuard() { umask(previous_); }

 private:
  mode_t previous_;
};

}  // namespace tarnwick::common
