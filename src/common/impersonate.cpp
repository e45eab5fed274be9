#include "common/impersonate.h"

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

#include "common/accountProcess.h"
#include "common/assertions.h"
#include "common/cagefs.h"
#include "common/capabilities.h"

namespace tarnwick::common {

Result<UserRecord> Impersonate(std::string_view name, bool isCageFs) {
  // 1. Who is it?
  auto found = GetUser(name);
  if (!found.Ok()) return found;
  const uid_t uid = found.Value().Uid;
  const gid_t gid = found.Value().Gid;

  // 2 and 3. Neither root's uid nor root's group, and a cPanel account.
  // (fatal)
  AssertRunAsUserIsAllowed(found.Value());

  // 4. The account's work runs in a child process; this one stays the
  // caller's. Forked only for an account that passed the checks.
  if (MaybeError error = SplitOffAccountProcess()) return *error;

  // 5. Confinement needs root, so it comes before the first change.
  if (isCageFs) {
    if (MaybeError error = CageFsEnter(uid)) return *error;
  }

  // 6. Groups, gid, uid: each applies to the whole process; after the uid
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

  // 7. Believe the kernel, not the calls. (fatal)
  const gid_t expectedGroups[] = {gid};
  AssertCorrectGroups(expectedGroups);
  AssertCorrectGroupId(gid);
  AssertCorrectUserId(uid);
  AssertNoCapabilities();

  return found;
}

}  // namespace tarnwick::common
