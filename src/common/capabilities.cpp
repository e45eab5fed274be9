/*
 * Reads and sets this process's capability sets with raw capget and capset syscalls in the version
 * 3 layout. Each set spans two 32-bit words, which are split out of and joined back into one
 * 64-bit mask.
 */
#include "common/capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick::common {
namespace {

// Version 3 describes 64 capabilities in two 32-bit halves.
using CapabilityData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

// Pid 0 in the header targets the calling thread.
__user_cap_header_struct ownHeader() { return {_LINUX_CAPABILITY_VERSION_3, 0}; }

uint64_t join(uint32_t low, uint32_t high) { return (uint64_t{high} << 32) | low; }

}  // namespace

MaybeError DropCapabilities() { return LimitCapabilitiesTo(0); }

MaybeError LimitCapabilitiesTo(uint64_t capabilities) {
  __user_cap_header_struct header = ownHeader();
  CapabilityData data{};
  for (int half = 0; half < 2; ++half) {
    // Half 0 takes bits 0 to 31 and half 1 takes bits 32 to 63; inheritable stays zero from the
    // value initialization of data.
    const auto bits = static_cast<uint32_t>(capabilities >> (32 * half));
    data[half].permitted = bits;
    data[half].effective = bits;
  }
  if (syscall(SYS_capset, &header, data) != 0) return SystemError(errno);
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0L, 0L, 0L) != 0) return SystemError(errno);
  return std::nullopt;
}

Result<CapabilitySets> GetCapabilities() {
  __user_cap_header_struct header = ownHeader();
  CapabilityData data{};
  // The returned error keeps errno as well as its text.
  if (syscall(SYS_capget, &header, data) != 0) return Error("capget: " + ErrnoText(errno), errno);
  return CapabilitySets{
      .Permitted = join(data[0].permitted, data[1].permitted),
      .Effective = join(data[0].effective, data[1].effective),
      .Inheritable = join(data[0].inheritable, data[1].inheritable),
  };
}

}  // namespace tarnwick::common
