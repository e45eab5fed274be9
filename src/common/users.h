#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"

// Lookups in the user database, and what makes an entry unfit to run as.
namespace tarnwick::common {

// One user-database entry as the lookup yields it.
struct UserRecord {
  uid_t Uid = 0;
  gid_t Gid = 0;         // primary group
  std::string Username;  // login name
  std::string HomeDir;
};

// The plain lookups, with their own texts: "user: unknown user NAME",
// "user: lookup username NAME: REASON", "user: unknown userid N",
// "user: lookup userid N: REASON".
Result<UserRecord> LookupUser(std::string_view name);
Result<UserRecord> LookupUserId(uid_t uid);

// LookupUser with the run-as wording: "failed to lookup user NAME: ...".
Result<UserRecord> GetUser(std::string_view name);

// Why an account may not be impersonated; Error() is the text alone.
struct ValidateRunAsUserError {
  std::string Code;  // "CommandCannotBeRunAsRootUser"
  common::Error Err;
  const std::string& Error() const { return Err.Message(); }
};
// An account with uid 0 or primary gid 0 may not be impersonated.
std::optional<ValidateRunAsUserError> ValidateRunAsUser(const UserRecord& record);

}  // namespace tarnwick::common
