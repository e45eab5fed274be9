#include <unistd.h>

#include <cstdint>

#include "operations/sitekeepIdentifier.h"
#include "operations/root/operations.h"

namespace tarnwick::operations::root {
namespace {

// Root's writes escape quotas and the blocks reserved for root, so the
// caller must not be able to fill root's file system through them: each
// takes at most this much, they run one at a time, and each removes the
// temporaries that the caller's kills left behind.
constexpr uint64_t kMaxSize = uint64_t{1024} * 1024;

}  // namespace

int SitekeepIdentifierWrite::Run(Context& /*context*/) const {
  return WriteSitekeepIdentifier("root", STDIN_FILENO, kMaxSize, Writers::kOneAtATime);
}

}  // namespace tarnwick::operations::root
