#pragma once

#include <cstdint>

#include "common/errors.h"

// The process's capability sets through the raw kernel interfaces.
namespace tarnwick::common {

struct CapabilitySets {
  uint64_t Permitted = 0;
  uint64_t Effective = 0;
  uint64_t Inheritable = 0;
};

// Empties the permitted, effective, inheritable and ambient sets. A caller
// started with the securebit no_setuid_fixup keeps root's capabilities
// through setuid(); this takes them away.
MaybeError DropCapabilities();

// Sets the permitted and effective sets to exactly these capabilities (bit n
// for capability n) and empties the inheritable and ambient sets.
MaybeError LimitCapabilitiesTo(uint64_t capabilities);

// The three sets as the kernel reports them. The ambient set needs no reading
// of its own: the kernel keeps it within permitted and inheritable.
Result<CapabilitySets> GetCapabilities();

}  // namespace tarnwick::common
