#include "operations/helpers/sitekeepIdentifier.h"
#include "operations/root/operations.h"

namespace tarnwick::operations::root {

int SitekeepIdentifierRead::Run(Context& /*context*/) const { return helpers::SitekeepIdentifierRead("root"); }

}  // namespace tarnwick::operations::root
