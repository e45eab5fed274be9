#pragma once

#include <string_view>

#include "common/errors.h"
#include "common/users.h"

// The switch of an account's request to the account, in the manual's steps
// 1 to 7 of "With -user login".
namespace tarnwick::common {

// Looks the account up and vets it, splits the caller's process off, enters
// the account's LVE and CageFS when asked, and switches the account's
// process for good to its uid, gid and single group. Returns in the
// account's process only. Some failures end the process themselves (42, or 1
// in the LVE and CageFS entry).
Result<UserRecord> Impersonate(std::string_view name, bool isCageFs);

}  // namespace tarnwick::common
