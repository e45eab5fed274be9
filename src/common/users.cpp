/*
 * Reads entries of the user database through getpwnam_r and getpwuid_r and turns them into
 * UserRecord values, with errors worded per lookup. Both lookups share one retry loop that grows
 * the buffer while the entry does not fit. GetUser wraps LookupUser's error in run-as wording and
 * keeps its errno, and ValidateRunAsUser refuses a record whose uid or primary gid is 0.
 */
#include "common/users.h"

#include <pwd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tarnwick::common {
namespace {

// The passwd strings point into the lookup buffer, so they are copied into the record while that
// buffer is still alive.
UserRecord toRecord(const passwd& entry) {
  return UserRecord{
      .Uid = entry.pw_uid,
      .Gid = entry.pw_gid,
      .Username = entry.pw_name,
      .HomeDir = entry.pw_dir,
  };
}

// Runs a reentrant password lookup, first with a buffer on the stack that
// fits any ordinary entry, then with a growing one while the entry does not
// fit. Yields the errno of a failing lookup, 0 otherwise; found tells whether
// an entry was there.
template <typename Lookup>
int lookupPasswd(Lookup lookup, UserRecord& record, bool& found) {
  char small[1024];
  std::vector<char> large;
  char* buffer = small;
  size_t size = sizeof small;
  while (true) {
    passwd entry{};
    passwd* result = nullptr;
    int rc = lookup(&entry, buffer, size, &result);
    // Each ERANGE quadruples the buffer: 1024, 4096, 16384 and so on up to 16 MiB (1 << 24). An
    // ERANGE at that size is returned as the error.
    if (rc == ERANGE && size < (size_t{1} << 24)) {
      large.resize(size * 4);
      buffer = large.data();
      size = large.size();
      continue;
    }
    if (rc != 0) return rc;
    // A null result with rc 0 means there is no such entry, which the callers report as an unknown
    // user rather than as a lookup failure.
    found = result != nullptr;
    if (found) record = toRecord(entry);
    return 0;
  }
}

}  // namespace

Result<UserRecord> LookupUser(std::string_view name) {
  // Copied so that getpwnam_r gets a NUL-terminated name.
  std::string key(name);
  UserRecord record;
  bool found = false;
  int rc = lookupPasswd(
      [&key](passwd* entry, char* buffer, size_t size, passwd** result) {
        return getpwnam_r(key.c_str(), entry, buffer, size, result);
      },
      record, found);
  if (rc != 0) return Error("user: lookup username " + key + ": " + ErrnoText(rc), rc);
  if (!found) return Error("user: unknown user " + key);
  return record;
}

Result<UserRecord> LookupUserId(uid_t uid) {
  UserRecord record;
  bool found = false;
  int rc = lookupPasswd(
      [uid](passwd* entry, char* buffer, size_t size, passwd** result) {
        return getpwuid_r(uid, entry, buffer, size, result);
      },
      record, found);
  std::string id = std::to_string(uid);
  if (rc != 0) return Error("user: lookup userid " + id + ": " + ErrnoText(rc), rc);
  if (!found) return Error("user: unknown userid " + id);
  return record;
}

Result<UserRecord> GetUser(std::string_view name) {
  // An empty name fails before any lookup is made.
  if (name.empty()) return Error("user name is not specified");
  auto record = LookupUser(name);
  if (!record.Ok()) {
    std::string message = "failed to lookup user ";
    message.append(name).append(": ").append(record.GetError().Message());
    return Error(std::move(message), record.GetError().Errno());
  }
  return record;
}

std::optional<ValidateRunAsUserError> ValidateRunAsUser(const UserRecord& record) {
  // For example, uid 1000 with gid 0 is refused, and so is uid 0 with any gid.
  if (record.Uid != 0 && record.Gid != 0) return std::nullopt;
  std::string message = "command cannot be run as user ";
  message.append(record.Username).append(" (UID=").append(std::to_string(record.Uid));
  message.append(", GID=").append(std::to_string(record.Gid)).append(")");
  return ValidateRunAsUserError{"CommandCannotBeRunAsRootUser", Error(std::move(message))};
}

}  // namespace tarnwick::common
