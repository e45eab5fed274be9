#include "common/errors.h"
#include "operations/user/operations.h"

namespace tarnwick::operations::user {

int CreateDirectory::Run(Context& /*context*/) const { return common::kExitFailure; }

}  // namespace tarnwick::operations::user
