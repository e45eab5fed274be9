#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// One user-database entry as the lookup by name yields it.
struct UserRecord {
  std::string Uid;       // decimal
  std::string Gid;       // decimal
  std::string Username;  // login name
  std::string Name;      // comment field up to its first comma
  std::string HomeDir;
};

// The plain lookups, with their own texts: "user: unknown user NAME",
// "user: lookup username NAME: REASON", "user: unknown userid N",
// "user: lookup userid N: REASON".
Result<UserRecord> LookupUser(std::string_view name);
Result<UserRecord> LookupUserId(uid_t uid);

// LookupUser with the run-as wording: "failed to lookup user NAME: ...".
Result<UserRecord> GetUser(std::string_view name);

struct UserIdAndGroupId {
  int64_t Uid = 0;
  int64_t Gid = 0;
  std::optional<Error> UidError;
  std::optional<Error> GidError;
};
UserIdAndGroupId GetUserIdAndGroupId(const UserRecord& record);

// Why an account may not be impersonated; Error() is the text alone.
struct ValidateRunAsUserError {
  std::string Code;  // "InvalidUid", "InvalidGid" or "CommandCannotBeRunAsRootUser"
  common::Error err;
  const std::string& Error() const { return err.Message(); }
};
std::optional<ValidateRunAsUserError> ValidateRunAsUser(const UserRecord& record);

// Vets the account, enters its LVE and CageFS when asked, and switches the
// whole process for good to its uid, gid and single group. Some failures end
// the process themselves (42, or 1 in the LVE and CageFS entry).
Result<UserRecord> Impersonate(std::string_view name, bool isCageFs);

}  // namespace tarnwick::common
