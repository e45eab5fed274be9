#include "common/errors.h"
#include "operations/root/operations.h"

namespace tarnwick::operations::root {

int SitekeepIdentifierWrite::Run(Context& /*context*/) const { return common::kExitFailure; }

}  // namespace tarnwick::operations::root
