#pragma once

#include <string>
#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// HOME/.sitekeep-identifier of the user, cleaned. On a failed lookup the
// "FailedToGetUserHomeDirectory" line has been written.
Result<std::string> GetSitekeepIdentifierFilePath(std::string_view userName);

}  // namespace tarnwick::common
