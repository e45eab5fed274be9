#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "common/errors.h"
#include "common/fd.h"
#include "common/fileSystem.h"
#include "operations/reporting.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int Touch::Run(Context& context) const {
  const std::string& path = context.GetParameters().Path;
  RequireParameter(context, !path.empty(), "path", GetName());
  if (context.HasErrors()) return context.Exit();

  auto status = common::GetStatus(path);
  if (!status.Ok() && common::IsNotFound(status.GetError())) {
    // No O_TRUNC: a file that appeared since the status call keeps its content.
    common::UniqueFd file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (!file.Valid()) {
      common::WriteError("FailedToCreateFile", common::SystemError("open", path, errno));
      return common::kExitFailure;
    }
    return context.Exit();
  }

  // An explicit instant rather than UTIME_NOW: the system grants it only to
  // the owner, not to everyone who may write the file.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {now, now};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    common::WriteError("FailedToChangeFileTimes",
                            common::SystemError("utimensat", path, errno));
    return common::kExitFailure;
  }
  return context.Exit();
}

}  // namespace tarnwick::operations::user
