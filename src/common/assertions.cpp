/*
 * Checks that the caller, the account and the process's own ids, groups and capabilities are as
 * expected, and that two file names share an extension. Every failed check is handed to
 * ExitWithError with a fixed code. Most messages share one form, "X is expected to be 'A', but is
 * actually 'B'", built by a single helper. The account check applies ValidateRunAsUser, then
 * requires a file named after the login in the panel users directory to open. Group lists are
 * compared in order and printed in brackets, so a message shows both sides.
 */
#include "common/assertions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "common/capabilities.h"
#include "common/errors.h"
#include "common/fd.h"
#include "common/paths.h"

namespace tarnwick::common {
namespace {

// The one login allowed to call the program.
constexpr std::string_view kServiceAccount = "sitekeep";
constexpr std::string_view kPanelUsersDirectory = "/var/cpanel/users";

std::string expectedButActually(std::string_view what, std::string_view expected,
                                std::string_view actual) {
  std::string message;
  message.append(what).append(" is expected to be '").append(expected);
  message.append("', but is actually '").append(actual).append("'");
  return message;
}

// Sixteen hex digits hold any 64-bit value, so to_chars always has room; for example, 32 gives
// "0x20".
std::string hex(uint64_t value) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
  return "0x" + std::string(digits, end);
}

std::string threeIds(unsigned real, unsigned effective, unsigned saved) {
  return std::to_string(real) + " " + std::to_string(effective) + " " + std::to_string(saved);
}

// A wrong real id is named alone; an effective or saved id that differs
// gets the same wording with all three.
void assertThreeIds(std::string_view code, std::string_view what, unsigned expected,
                    unsigned real, unsigned effective, unsigned saved) {
  // For example, expected 1000 with real 0 gives "UID is expected to be '1000', but is actually
  // '0'".
  if (real != expected) {
    ExitWithError(code, expectedButActually(what, std::to_string(expected), std::to_string(real)));
  }
  // For example, 1000 expected with ids 1000 0 1000 gives "real, effective and saved UID is
  // expected to be '1000 1000 1000', but is actually '1000 0 1000'".
  if (effective != expected || saved != expected) {
    std::string ids = "real, effective and saved ";
    ids.append(what);
    ExitWithError(code, expectedButActually(ids, threeIds(expected, expected, expected),
                                            threeIds(real, effective, saved)));
  }
}

void assertUserIsPanelUser(const UserRecord& record) {
  auto refuse = [&record](std::string_view reason) {
    std::string message = "failed to find user ";
    message.append(record.Username).append(" in ").append(kPanelUsersDirectory).append(": ");
    message.append(reason);
    ExitWithError("CpanelUserNotFound", message);
  };
  // Such a login would name a file outside the directory ("../../etc/passwd").
  if (record.Username.find('/') != std::string::npos) refuse("the login name contains \"/\"");
  std::string path(kPanelUsersDirectory);
  path.append("/").append(record.Username);
  // The file's content is never read; the check is only that the open succeeds.
  UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.Valid()) refuse(SystemError("open", path, errno).Message());
}

}  // namespace

void AssertCallerIsSitekeepUser() {
  auto caller = LookupUserId(getuid());
  if (!caller.Ok()) ExitWithError("UnableToRetrieveCurrentUser", caller.GetError().Message());
  if (caller.Value().Username != kServiceAccount) {
    ExitWithError("PermissionsDenied", "current user is not the sitekeep");
  }
}

void AssertRunAsUserIsAllowed(const UserRecord& record) {
  // The general rules of ValidateRunAsUser are checked before the panel file.
  if (auto error = ValidateRunAsUser(record)) ExitWithError(error->Code, error->Error());
  assertUserIsPanelUser(record);
}

void AssertCorrectGroups(std::span<const gid_t> expected) {
  // A first call with size 0 returns only the count. The second call fills the vector, and a
  // different count from it is treated as a failure.
  int count = getgroups(0, nullptr);
  std::vector<gid_t> actual(count > 0 ? static_cast<size_t>(count) : 0);
  if (count < 0 || (count > 0 && getgroups(count, actual.data()) != count)) {
    ExitWithError("FailedToGetGroupIds", ErrnoText(errno));
  }
  // Order matters: the same groups in another order count as different.
  if (!AreEqualGroups(expected, actual)) {
    std::string message = "group ids";
    // For example, [1000] expected against [1000 27] gives "group ids is expected to be '[1000]',
    // but is actually '[1000 27]'".
    ExitWithError("InvalidGroups",
                  expectedButActually(message, FormatGroupIds(expected), FormatGroupIds(actual)));
  }
}

void AssertCorrectGroupId(gid_t expected) {
  gid_t real = 0, effective = 0, saved = 0;
  if (getresgid(&real, &effective, &saved) != 0) ExitWithError("InvalidGid", ErrnoText(errno));
  assertThreeIds("InvalidGid", "GID", expected, real, effective, saved);
}

void AssertCorrectUserId(uid_t expected) {
  uid_t real = 0, effective = 0, saved = 0;
  if (getresuid(&real, &effective, &saved) != 0) ExitWithError("InvalidUid", ErrnoText(errno));
  assertThreeIds("InvalidUid", "UID", expected, real, effective, saved);
}

void AssertNoCapabilities() {
  auto sets = GetCapabilities();
  // A failure to read the sets is reported under the same code as capabilities that are held.
  if (!sets.Ok()) ExitWithError("InvalidUid", sets.GetError().Message());
  const CapabilitySets& held = sets.Value();
  // All three sets must be empty; the message then shows each one in hex.
  if (held.Permitted == 0 && held.Effective == 0 && held.Inheritable == 0) return;
  std::string message = "capabilities are expected to be none, but are actually permitted ";
  message.append(hex(held.Permitted)).append(", effective ").append(hex(held.Effective));
  message.append(", inheritable ").append(hex(held.Inheritable));
  ExitWithError("InvalidUid", message);
}

bool AreEqualGroups(std::span<const gid_t> first, std::span<const gid_t> second) {
  // The four-iterator std::equal also compares lengths, so a prefix does not count as equal.
  return std::equal(first.begin(), first.end(), second.begin(), second.end());
}

// For example, {1000, 27} gives "[1000 27]", and an empty list gives "[]".
std::string FormatGroupIds(std::span<const gid_t> groups) {
  std::string text = "[";
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(groups[i]);
  }
  text += ']';
  return text;
}

void AssertFileExtensionsSame(std::string_view first, std::string_view second) {
  std::string_view firstExtension = GetExtension(first);
  std::string_view secondExtension = GetExtension(second);
  // Two names that both have no extension give empty views, which compare equal.
  if (firstExtension == secondExtension) return;
  std::string message = "the extension '";
  message.append(firstExtension).append("' does not match '").append(secondExtension).append("'");
  ExitWithError("FileExtensionsNotMatch", message);
}

}  // namespace tarnwick::common
