#include "common/sitekeepIdentifierPath.h"

#include <string>

#include "common/paths.h"
#include "common/quote.h"
#include "common/users.h"

namespace tarnwick::common {

Result<std::string> GetSitekeepIdentifierFilePath(std::string_view userName) {
  // The plain lookup: its own text, without GetUser's wording.
  auto user = LookupUser(userName);
  if (!user.Ok()) {
    WriteError("FailedToGetUserHomeDirectory", user.GetError());
    return user.GetError();
  }
  const std::string& home = user.Value().HomeDir;
  // Root's file is read and replaced with root's rights: a relative home would
  // put it wherever the caller stands.
  if (userName == "root" && !home.starts_with('/')) {
    Error error("user: home directory " + Quote(home) + " of root is not an absolute path");
    WriteError("FailedToGetUserHomeDirectory", error);
    return error;
  }
  // An account's empty home leaves the bare name, relative to the working
  // directory.
  return CleanPath(JoinPath(home, ".sitekeep-identifier"));
}

}  // namespace tarnwick::common
