#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

#include "common/users.h"

// Checks that write their one error line and end the process with 42 when
// they fail, and simply return otherwise.
namespace tarnwick::common {

// The real uid must belong to the service account.
void AssertCallerIsSitekeepUser();

// Neither uid nor gid 0, and a cPanel account file.
void AssertRunAsUserIsAllowed(const UserRecord& record);

// What the kernel reports after the switch: the ids in all three places
// (real, effective, saved), and no capability left.
void AssertCorrectGroups(std::span<const gid_t> expected);
void AssertCorrectGroupId(gid_t expected);
void AssertCorrectUserId(uid_t expected);
void AssertNoCapabilities();

// The pieces of AssertCorrectGroups. Same length and the same ids at every
// position; no sorting.
bool AreEqualGroups(std::span<const gid_t> first, std::span<const gid_t> second);
// "[1001 10]"; "[]" for none.
std::string FormatGroupIds(std::span<const gid_t> groups);

// The shortened temporary name must keep the target's extension.
void AssertFileExtensionsSame(std::string_view first, std::string_view second);

}  // namespace tarnwick::common
