#include <string>

#include "common/helpers.h"
#include "common/users.h"

namespace tarnwick::common {

Result<std::string> GetSitekeepIdentifierFilePath(std::string_view userName) {
  // The plain lookup: its own text, without GetUser's wording.
  auto user = LookupUser(userName);
  if (!user.Ok()) {
    WriteFatalError("FailedToGetUserHomeDirectory", user.GetError());
    return user.GetError();
  }
  // An empty home leaves the bare name, relative to the working directory.
  return CleanPath(JoinPath(user.Value().HomeDir, ".sitekeep-identifier"));
}

}  // namespace tarnwick::common
