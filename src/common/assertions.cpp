#include "common/assertions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/fd.h"
#include "common/helpers.h"

namespace tarnwick::common {
namespace {

constexpr std::string_view kServiceAccount = "sitekeep";
constexpr std::string_view kPanelUsersDirectory = "/var/cpanel/users";

std::string expectedButActually(std::string_view what, std::string_view expected,
                                std::string_view actual) {
  std::string message;
  message.append(what).append(" is expected to be '").append(expected);
  message.append("', but is actually '").append(actual).append("'");
  return message;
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
  if (auto error = ValidateRunAsUser(record)) ExitWithError(error->Code, error->Error());
  assertUserIsPanelUser(record);
}

void assertUserIsPanelUser(const UserRecord& record) {
  std::string path(kPanelUsersDirectory);
  path.append("/").append(record.Username);
  UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.Valid()) {
    std::string message = "failed to find user ";
    message.append(record.Username).append(" in ").append(kPanelUsersDirectory).append(": ");
    message.append(SystemError("open", path, errno).Message());
    ExitWithError("CpanelUserNotFound", message);
  }
}

void AssertCorrectGroups(std::span<const gid_t> expected) {
  int count = getgroups(0, nullptr);
  std::vector<gid_t> actual(count > 0 ? static_cast<size_t>(count) : 0);
  if (count < 0 || (count > 0 && getgroups(count, actual.data()) != count)) {
    ExitWithError("FailedToGetGroupIds", ErrnoText(errno));
  }
  if (!AreEqualGroups(expected, actual)) {
    std::string message = "group ids";
    ExitWithError("InvalidGroups",
                  expectedButActually(message, FormatGroupIds(expected), FormatGroupIds(actual)));
  }
}

void AssertCorrectGroupId(gid_t expected) {
  gid_t actual = getgid();
  if (actual != expected) {
    ExitWithError("InvalidGid", expectedButActually("GID", std::to_string(expected),
                                                    std::to_string(actual)));
  }
}

void AssertCorrectUserId(uid_t expected) {
  uid_t actual = getuid();
  if (actual != expected) {
    ExitWithError("InvalidUid", expectedButActually("UID", std::to_string(expected),
                                                    std::to_string(actual)));
  }
}

void AssertFileExtensionsSame(std::string_view first, std::string_view second) {
  std::string_view firstExtension = GetExtension(first);
  std::string_view secondExtension = GetExtension(second);
  if (firstExtension == secondExtension) return;
  std::string message = "the extension '";
  message.append(firstExtension).append("' does not match '").append(secondExtension).append("'");
  ExitWithError("FileExtensionsNotMatch", message);
}

}  // namespace tarnwick::common
