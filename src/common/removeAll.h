#pragma once

#include <string_view>

#include "common/errors.h"

namespace tarnwick::common {

// Removes path and everything below it without following any symbolic link.
// A missing path counts as removed, and "." and paths ending in "/." are
// refused as an invalid argument. An entry that cannot be removed does not
// stop the removal of the others; the first failure is returned.
MaybeError RemoveAll(std::string_view path);

}  // namespace tarnwick::common
