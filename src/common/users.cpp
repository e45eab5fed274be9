#include "common/users.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/accountProcess.h"
#include "common/assertions.h"
#include "common/cagefs.h"
#include "common/capabilities.h"
#include "common/decimal.h"

namespace tarnwick::common {
namespace {

UserRecord toRecord(const passwd& entry) {
  std::string_view comment = entry.pw_gecos == nullptr ? "" : entry.pw_gecos;
  return UserRecord{
      .Uid = std::to_string(entry.pw_uid),
      .Gid = std::to_string(entry.pw_gid),
      .Username = entry.pw_name,
      .Name = std::string(comment.substr(0, comment.find(','))),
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
    if (rc == ERANGE && size < (size_t{1} << 24)) {
      large.resize(size * 4);
      buffer = large.data();
      size = large.size();
      continue;
    }
    if (rc != 0) return rc;
    found = result != nullptr;
    if (found) record = toRecord(entry);
    return 0;
  }
}

Error parseIdError(std::string_view what, const UserRecord& record, const Error& cause) {
  std::string message = "failed to convert ";
  message.append(what).append(" from string to int for user ").append(record.Name);
  message.append(": ").append(cause.Message());
  return Error(std::move(message));
}

}  // namespace

Result<UserRecord> LookupUser(std::string_view name) {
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
  if (name.empty()) return Error("user name is not specified");
  auto record = LookupUser(name);
  if (!record.Ok()) {
    std::string message = "failed to lookup user ";
    message.append(name).append(": ").append(record.GetError().Message());
    return Error(std::move(message), record.GetError().Errno());
  }
  return record;
}

UserIdAndGroupId GetUserIdAndGroupId(const UserRecord& record) {
  UserIdAndGroupId ids;
  auto uid = ParseDecimalInt64(record.Uid);
  if (!uid.Ok()) {
    ids.UidError = parseIdError("UID", record, uid.GetError());
    return ids;
  }
  auto gid = ParseDecimalInt64(record.Gid);
  if (!gid.Ok()) {
    ids.GidError = parseIdError("GID", record, gid.GetError());
    return ids;
  }
  ids.Uid = uid.Value();
  ids.Gid = gid.Value();
  return ids;
}

std::optional<ValidateRunAsUserError> ValidateRunAsUser(const UserRecord& record) {
  UserIdAndGroupId ids = GetUserIdAndGroupId(record);
  if (ids.UidError) return ValidateRunAsUserError{"InvalidUid", *ids.UidError};
  if (ids.GidError) return ValidateRunAsUserError{"InvalidGid", *ids.GidError};
  if (ids.Uid == 0 || ids.Gid == 0) {
    std::string message = "command cannot be run as user ";
    message.append(record.Username).append(" (UID=").append(std::to_string(ids.Uid));
    message.append(", GID=").append(std::to_string(ids.Gid)).append(")");
    return ValidateRunAsUserError{"CommandCannotBeRunAsRootUser", Error(std::move(message))};
  }
  return std::nullopt;
}

Result<UserRecord> Impersonate(std::string_view name, bool isCageFs) {
  // 1. Who is it?
  auto record = GetUser(name);
  if (!record.Ok()) return record;

  // 2. May the service act as this account at all? (fatal)
  AssertRunAsUserIsAllowed(record.Value());

  // 3. The ids, known to parse after step 2.
  UserIdAndGroupId ids = GetUserIdAndGroupId(record.Value());
  if (ids.UidError) return *ids.UidError;
  if (ids.GidError) return *ids.GidError;
  const auto uid = static_cast<uid_t>(ids.Uid);
  const auto gid = static_cast<gid_t>(ids.Gid);

  // 3b. The account's work runs in a child process; this one stays the
  // caller's. Forked only for an account that passed the checks.
  if (MaybeError error = SplitOffAccountProcess()) return *error;

  // 4. Confinement needs root, so it comes before the first change.
  if (isCageFs) {
    if (MaybeError error = CageFsEnter(ids.Uid)) return *error;
  }

  // 5-7. Groups, gid, uid: each applies to the whole process; after the uid
  // there is no way back to root.
  if (setgroups(1, &gid) != 0) return SystemError(errno);
  if (setgid(gid) != 0) return SystemError(errno);
  // The uid in two steps. A change of the effective ids clears the
  // parent-death signal, so it is armed again in between, while the real
  // and saved uid are still root's and the account cannot signal this
  // process. The second step leaves the effective uid as it is, and with it
  // the signal.
  // setresuid() takes -1 for "unchanged", where setuid() refuses it.
  if (uid == static_cast<uid_t>(-1)) return SystemError(EINVAL);
  if (setresuid(0, uid, 0) != 0) return SystemError(errno);
  ArmParentDeathSignal();
  if (setresuid(uid, uid, uid) != 0) return SystemError(errno);
  // A caller started with the securebit no_setuid_fixup keeps root's
  // capabilities through setuid(). Not dumpable: on a host with
  // fs.suid_dumpable=1 the account could otherwise trace a process that still
  // holds the service's descriptors.
  if (MaybeError error = DropCapabilities()) return *error;
  if (prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L) != 0) return SystemError(errno);

  // 8. Believe the kernel, not the calls. (fatal)
  const gid_t expectedGroups[] = {gid};
  AssertCorrectGroups(expectedGroups);
  AssertCorrectGroupId(gid);
  AssertCorrectUserId(uid);
  AssertNoCapabilities();

  // 9.
  return record;
}

}  // namespace tarnwick::common
